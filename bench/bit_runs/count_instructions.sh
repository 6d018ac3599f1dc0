#!/usr/bin/env bash
# Instructions per 64-byte call of the bit-run engine and of memmove and
# memcmp, counted by callgrind while bit_runs_bench runs each 64-byte
# benchmark once: the function's instructions (with all it calls) from the
# benchmark's loop, divided by the number of calls. The counts do not
# depend on the machine's load.
#
#   cmake --preset release && cmake --build --preset release --target bit_runs_bench
#   bash bench/bit_runs/count_instructions.sh [path/to/bit_runs_bench]
#
# Valgrind runs no AVX-512, so glibc picks its AVX2 memmove and memcmp under
# it; the engine's 64-byte runs use no vector kernels.
set -euo pipefail

bench=${1:-build/release/bench/bit_runs/bit_runs_bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count BENCHMARK FUNCTION-REGEX: instructions per call of the function from
# its commonest caller (the benchmark's loop).
count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$bench" \
    --benchmark_filter="^$1/64B/" --benchmark_repetitions=1 --benchmark_min_time=0.01 \
    >/dev/null 2>&1
  callgrind_annotate --inclusive=yes --tree=caller "$work/out" 2>/dev/null | awk -v fn="$2" '
    /^ *$/ { n = 0; next }
    / < / { caller[n++] = $0; next }
    / \* / {
      if ($0 ~ fn) {
        for (i = 0; i < n; i++) {
          ir = caller[i]; sub(/^ */, "", ir); sub(/ .*/, "", ir); gsub(/,/, "", ir)
          if (!match(caller[i], /\([0-9,]+x\)/)) continue
          calls = substr(caller[i], RSTART + 1, RLENGTH - 3); gsub(/,/, "", calls)
          if (calls + 0 > best) { best = calls + 0; total = ir + 0 }
        }
      }
      n = 0
    }
    END { if (best > 0) printf "%.1f\n", total / best; else print "not found" }'
}

printf '%-18s %s\n' call instructions
printf '%-18s %s\n' memmove "$(count memmove 'mem(move|cpy)_')"
printf '%-18s %s\n' memcmp "$(count memcmp 'memcmp_')"
for name in copy_0to0 copy_3to3 copy_3to5 copy_before copy_repeat_g1 copy_repeat_g7 \
            copy_repeat_g64 copy_repeat_g1000; do
  printf '%-18s %s\n' "$name" "$(count "$name" 'bits::CopyRun\(')"
done
for name in compare_0and0 compare_3and5; do
  printf '%-18s %s\n' "$name" "$(count "$name" 'bits::CompareRuns\(')"
done

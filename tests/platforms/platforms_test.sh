#!/usr/bin/env bash
# platforms_test.sh ROOT CMAKE: the README's platform table against
# platforms.txt, and both readers of the table on small fixture tables.
set -uo pipefail
root=$1
cmake=$2
source "$root/scripts/platforms.sh"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The README's table under "## Supported Xojo versions and systems" is the table's.
vh_read_platforms "$root" || fail "platforms.txt does not read"
vh_platforms_readme_table >"$tmp/want"
sed -n '/^## Supported Xojo versions and systems/,/^## /{/^|/p}' "$root/README.md" >"$tmp/readme"
diff -u "$tmp/want" "$tmp/readme" >"$tmp/diff" ||
  fail "the README's platform table is not platforms.txt's (regenerate it with vh_platforms_readme_table):
$(cat "$tmp/diff")"

# A fixture table of two rows: a field with a ";", quotes and a backslash,
# spaces around the fields, "-" for an empty field.
fields=${#vh_platform_fields[@]}
row() {  # row FOLDER OLDEST: a row with these two fields (the first and eighth), "x1".."xN" elsewhere
  local i line=""
  for ((i = 1; i <= fields; i++)); do
    case $i in 1) v=$1 ;; 8) v=$2 ;; *) v="x$i" ;; esac
    line+="${line:+ | }$v"
  done
  echo "$line"
}
mkdir -p "$tmp/good" "$tmp/bad" "$tmp/two"
{
  echo "# a comment | with | bars"
  echo
  row "First folder" 'XP; "7" \ 8'
  row "Second" "-"
} >"$tmp/good/platforms.txt"
{
  row "Whole" "x"
  echo "Short | row"
} >"$tmp/bad/platforms.txt"

# The shell reader.
if vh_read_platforms "$tmp/good"; then
  [ "${#vh_folder[@]}" = 2 ] || fail "shell: ${#vh_folder[@]} rows, not 2"
  [ "${vh_folder[0]}" = "First folder" ] || fail "shell: folder [${vh_folder[0]}]"
  [ "${vh_oldest[0]}" = 'XP; "7" \ 8' ] || fail "shell: field 8 [${vh_oldest[0]}]"
  [ "${vh_oldest[1]}" = "" ] || fail "shell: \"-\" read as [${vh_oldest[1]}]"
  [ "${vh_machine[1]}" = "x$fields" ] || fail "shell: last field [${vh_machine[1]}]"
else
  fail "shell: the good fixture does not read"
fi
# A library goes into every folder whose row describes it (two folders may
# ship one library); into none when no row does.
printf 'text' >"$tmp/library"
row "One" "x" | sed 's/| x3 |/| ASCII text* |/' >"$tmp/two/platforms.txt"
row "Two" "x" | sed 's/| x3 |/| ASCII text* |/' >>"$tmp/two/platforms.txt"
row "Other" "x" | sed 's/| x3 |/| ELF* |/' >>"$tmp/two/platforms.txt"
if vh_read_platforms "$tmp/two"; then
  got=$(vh_platform_of "$tmp/library" | tr '\n' ,)
  [ "$got" = "One,Two," ] || fail "shell: the library's folders are [$got]"
  got=$(vh_platform_of /dev/null | tr '\n' ,)
  [ -z "$got" ] || fail "shell: an empty file's folders are [$got]"
else
  fail "shell: the table of two folders for one library does not read"
fi
if vh_read_platforms "$tmp/bad" 2>"$tmp/err"; then
  fail "shell: a row of two fields is taken"
fi
grep -q "not a row of $fields fields: Short | row" "$tmp/err" || fail "shell: $(cat "$tmp/err")"

# The CMake reader and the header it makes; the header compiles and holds
# the same fields.
header() {
  printf 'cmake_minimum_required(VERSION 3.25)\ninclude(%s/cmake/platforms.cmake)\nvh_platforms_header(%s %s)\n' \
    "$root" "$1" "$2" >"$tmp/make.cmake"
  "$cmake" -P "$tmp/make.cmake"
}
if header "$tmp/good/platforms.txt" "$tmp/vh_platforms.h" >"$tmp/out" 2>&1; then
  cat >"$tmp/print.cpp" <<'CPP'
#include <cstdio>
#include "vh_platforms.h"
int main() {
  for (const auto &p : vhplatforms::kPlatforms) std::printf("[%s] [%s] [%s]\n", p.folder, p.oldest, p.machine);
}
CPP
  if c++ -std=c++17 -Wall -Werror -I"$tmp" "$tmp/print.cpp" -o "$tmp/print" 2>"$tmp/err"; then
    printf '%s\n' '[First folder] [XP; "7" \ 8] [x'"$fields"']' '[Second] [] [x'"$fields"']' >"$tmp/want"
    "$tmp/print" | diff -u "$tmp/want" - >"$tmp/diff" || fail "header: $(cat "$tmp/diff")"
  else
    fail "header does not compile: $(cat "$tmp/err")"
  fi
else
  fail "cmake: the good fixture does not read: $(cat "$tmp/out")"
fi
if header "$tmp/bad/platforms.txt" "$tmp/bad.h" >"$tmp/out" 2>&1; then
  fail "cmake: a row of two fields is taken"
fi
grep -q "not a row of $fields fields" "$tmp/out" || fail "cmake: $(cat "$tmp/out")"

[ "$failures" -eq 0 ] && echo "platforms: every check passed"
[ "$failures" -eq 0 ]

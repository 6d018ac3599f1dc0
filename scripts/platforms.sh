# The table of platforms (platforms.txt) for the shell scripts. Source this
# file, then call vh_read_platforms [ROOT]: it fills one array per field,
# each with an entry a row in the table's order (an empty string for "-"):
#   vh_folder vh_preset vh_file vh_format vh_os vh_processors vh_platform vh_oldest
#   vh_xojo vh_source vh_runner vh_machine
vh_platform_fields=(folder preset file format os processors platform oldest xojo source runner machine)

vh_read_platforms() {
  local table="${1:-.}/platforms.txt" line i value
  local -a fields
  for value in "${vh_platform_fields[@]}"; do eval "vh_$value=()"; done
  while IFS= read -r line || [ -n "$line" ]; do
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    IFS='|' read -r -a fields <<<"$line"
    if [ ${#fields[@]} -ne ${#vh_platform_fields[@]} ]; then
      echo "$table: not a row of ${#vh_platform_fields[@]} fields: $line" >&2
      return 1
    fi
    for i in "${!fields[@]}"; do
      value="${fields[$i]}"
      value="${value#"${value%%[![:space:]]*}"}"
      value="${value%"${value##*[![:space:]]}"}"
      [ "$value" = "-" ] && value=""
      eval "vh_${vh_platform_fields[$i]}+=(\"\$value\")"
    done
  done <"$table"
  if [ ${#vh_folder[@]} -eq 0 ]; then
    echo "$table: no platform" >&2
    return 1
  fi
}

# The presets of the table, each once, in its order.
vh_platform_presets() {
  local p seen=" "
  for p in "${vh_preset[@]}"; do
    [[ "$seen" == *" $p "* ]] && continue
    seen+="$p "
    echo "$p"
  done
}

# The folders a library goes into, from what `file -b` says of it, one a
# line: every row whose pattern fits (two folders may hold one library);
# nothing when no row fits.
vh_platform_of() {
  local desc i
  desc=$(file -b "$1")
  for i in "${!vh_folder[@]}"; do
    # (The pattern is matched as a pattern: unquoted on purpose.)
    # shellcheck disable=SC2053
    if [[ "$desc" == ${vh_file[$i]} ]]; then echo "${vh_folder[$i]}"; fi
  done
}

# The README's platform table (its section "Supported Xojo versions and systems").
vh_platforms_readme_table() {
  local i xojo
  echo "| folder | platform | oldest system | oldest Xojo reading the folder |"
  echo "|---|---|---|---|"
  for i in "${!vh_folder[@]}"; do
    xojo="${vh_xojo[$i]}"
    [ -n "${vh_source[$i]}" ] && xojo+=" (${vh_source[$i]})"
    echo "| \`${vh_folder[$i]}\` | ${vh_platform[$i]} | ${vh_oldest[$i]} | $xojo |"
  done
}

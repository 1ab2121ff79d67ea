#!/usr/bin/env bash
# Keeps the include structure one-way: a file includes only files of its own room or of rooms below
# it, and two rooms on the same level never include each other. Rooms, lowest first (effect and
# adapter share a level); tests and bench may include anything.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/script_arguments.sh
takes_no_arguments 'usage: tools/check_layout.sh
    checks that includes run one way through the rooms: a file includes only files of its own room
    or of rooms below it, and no two rooms include each other' "$@"

declare -A level=([platform]=0 [hostlib]=1 [presets]=2 [effect]=3 [adapter]=3 [editor]=4 [resources]=5
                  [editions]=6 [tools]=7)

failures=0
declare -A sideways=()
# Every quoted include of a source or header in a room, as "file:included path".
while IFS= read -r line; do
  file="${line%%:*}"
  included="${line#*:}"
  included="${included#*\"}"
  included="${included%%\"*}"
  from="${file%%/*}"
  to="${included%%/*}"
  [[ "$included" == */* && -n "${level[$to]+set}" && "$to" != "$from" ]] || continue
  if ((level[$to] > level[$from])); then
    echo "$file includes $included: $to lies above $from"
    failures=$((failures + 1))
  elif ((level[$to] == level[$from])); then
    sideways["$from>$to"]="$file includes $included"
  fi
done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cpp' --include='*.c' \
           "${!level[@]}")

for edge in "${!sideways[@]}"; do
  from="${edge%>*}"
  to="${edge#*>}"
  if [[ -n "${sideways["$to>$from"]+set}" && "$from" < "$to" ]]; then
    echo "$from and $to include each other: ${sideways[$edge]}; ${sideways["$to>$from"]}"
    failures=$((failures + 1))
  fi
done

if ((failures)); then
  echo "Include structure: $failures include(s) against the room order"
  exit 1
fi
echo "Include structure: one-way"

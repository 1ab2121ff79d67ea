# Sourced by the scripts that take no arguments: takes_no_arguments USAGE "$@" prints USAGE and
# ends the script with status 0 for -h or --help, and names anything else it is given and ends it
# with status 2, before the script has done anything.
takes_no_arguments() {
  local usage="$1" name arg
  shift
  name="$(basename "${BASH_SOURCE[1]}")"
  for arg in "$@"; do
    if [[ "$arg" == -h || "$arg" == --help ]]; then
      printf '%s\n' "$usage"
      exit 0
    fi
  done
  (($# == 0)) && return 0
  if [[ "$1" == -* ]]; then
    echo "$name: unknown option $1" >&2
  else
    echo "$name: takes no arguments, not $1" >&2
  fi
  printf '%s\n' "$usage" >&2
  exit 2
}

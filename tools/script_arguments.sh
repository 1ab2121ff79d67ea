# Sourced by the scripts to read their arguments alike. Each function ends the script when the
# arguments say so, before the script has done anything: with status 0 after the usage for -h or
# --help wherever it stands, with status 2 after naming what is wrong and the usage otherwise.

# answers_help USAGE "$@": prints USAGE and ends the script when -h or --help is among the arguments.
answers_help() {
  local usage="$1" arg
  shift
  for arg in "$@"; do
    if [[ "$arg" == -h || "$arg" == --help ]]; then
      printf '%s\n' "$usage"
      exit 0
    fi
  done
}

# refuses_arguments USAGE MESSAGE: the script's name and MESSAGE, then USAGE, on standard error.
refuses_arguments() {
  echo "$(basename "${BASH_SOURCE[-1]}"): $2" >&2
  printf '%s\n' "$1" >&2
  exit 2
}

# refuses_options USAGE "$@": names the first argument that looks like an option.
refuses_options() {
  local usage="$1" arg
  shift
  for arg in "$@"; do
    if [[ "$arg" == -* ]]; then refuses_arguments "$usage" "unknown option $arg"; fi
  done
}

# takes_no_arguments USAGE "$@", for the scripts that take none.
takes_no_arguments() {
  local usage="$1"
  shift
  answers_help "$usage" "$@"
  refuses_options "$usage" "$@"
  if (($#)); then refuses_arguments "$usage" "takes no arguments, not $1"; fi
}

#!/usr/bin/env bash
# Runs a command under a private Xvfb server and stops the server afterwards, keeping the command's
# exit status:  tools/with_xvfb.sh COMMAND [ARGS...]
# Xvfb picks a free display number itself (-displayfd), so runs side by side do not collide.
set -euo pipefail

usage="usage: $0 COMMAND [ARGS...]
    runs the command under a private Xvfb server and ends with its exit status"
case "${1-}" in
  -h|--help) echo "$usage"; exit 0 ;;
  -*) echo "with_xvfb.sh: unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
  "") echo "$usage" >&2; exit 2 ;;
esac
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with_xvfb: Xvfb is not installed (Debian package xvfb)" >&2
  exit 127
fi

workdir="$(mktemp -d "${TMPDIR:-/tmp}/with_xvfb.XXXXXX")"
xvfb_pid=""
cleanup() {
  if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The display number arrives on fd 3 once the server accepts connections.
mkfifo "$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$workdir/display" \
  >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!

display=""
if ! read -r -t 30 display <"$workdir/display" || [[ -z "$display" ]]; then
  echo "with_xvfb: Xvfb did not start:" >&2
  cat "$workdir/xvfb.log" >&2 || true
  exit 1
fi

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"

#!/usr/bin/env bash
# Cross-checks a plug-in in a real VST 2 host: renders the default test signal through Ardour (headless,
# with the session script and file player in tools/ardour/) and through our own vst-host, and
# compares the two sample by sample. Ardour runs its engine before the export starts, so the plug-in
# has already seen silence; our render gets one second of silence in front, which brings the
# detectors to the same resting state, and that second is cut again before comparing.
# Needs the Debian packages ardour and sox (installed here when missing).
# Use: tools/ardour_check.sh PLUGIN.so ["idx=value,idx=value"]   (after tools/run.sh has built build/)
set -euo pipefail
usage='usage: tools/ardour_check.sh PLUGIN.so ["idx=value,idx=value"]
    render the default test signal through the plug-in in Ardour and in vst-host and compare them'
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
  -*) echo "ardour_check.sh: unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
  "") echo "$usage" >&2; exit 2 ;;
esac
if (($# > 2)); then echo "$usage" >&2; exit 2; fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
plugin="$(readlink -f "$1")"
params="${2:-}"
kit="$root/tools/ardour"
# Another build folder may be named in EMBERLINE_BUILD.
host="${EMBERLINE_BUILD:-$root/build}/bin/vst-host"
rate=48000
block=1024

missing=()
for p in ardour sox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Ardour keeps its configuration and plug-in cache under HOME; a private one leaves the user's alone.
export HOME="$work/home"
mkdir -p "$HOME/.config/ardour7/scripts" "$HOME/.config/ardour7/export"
cp "$kit/file_player.lua" "$HOME/.config/ardour7/scripts/"
cp "$kit/float_wav.preset" "$HOME/.config/ardour7/export/"

# Ardour trusts a scan only when it is newer than the library, counted in whole seconds.
if (($(date +%s) - $(stat -c %Y "$plugin") < 2)); then sleep 2; fi
scanner=/usr/lib/ardour7/ardour-vst-scanner
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -v -f "$plugin" > "$work/scan.log" 2>&1 ||
  { echo "Ardour's scanner refused $plugin:"; cat "$work/scan.log"; exit 1; }
id="$(sed -n 's/.*<VST2Info id="\([0-9]*\)".*/\1/p' "$work/scan.log" | head -n 1)"
[ -n "$id" ] || { echo "Ardour's scanner found no VST 2 plug-in in $plugin:"; cat "$work/scan.log"; exit 1; }

"$host" make-test-signal "$work/in.wav" --rate "$rate" --seconds 4 > /dev/null
status=0
LXVST_PATH="$(dirname "$plugin")" SESSION="$work/session" PLUGIN="$id" INPUT="$work/in.wav" \
  OUTPUT="$work/ardour-raw.wav" RATE="$rate" BLOCK="$block" PARAMS="$params" \
  ardour7-lua "$kit/render_session.lua" > "$work/ardour.log" 2>&1 || status=$?
grep -E "^(PLUGIN|EXPORTED)" "$work/ardour.log" || true
if ! grep -q "^EXPORTED ok=true" "$work/ardour.log"; then
  echo "Ardour did not export (exit status $status):"
  cat "$work/ardour.log"
  exit 1
fi
lag="$(sed -n 's/^EXPORTED .* lag=\([0-9]*\).*/\1/p' "$work/ardour.log")"
sox -V1 "$work/ardour-raw.wav" -e floating-point -b 32 "$work/ardour.wav" trim "${lag}s"

sox -n -r "$rate" -c 2 -b 32 -e floating-point "$work/silence.wav" trim 0 1.0
sox -V1 "$work/silence.wav" "$work/in.wav" "$work/preroll.wav"
sets=()
IFS=',' read -ra pairs <<< "$params"
for pair in "${pairs[@]}"; do [ -n "$pair" ] && sets+=(--set "$pair"); done
"$host" render "$plugin" "$work/preroll.wav" "$work/ours-preroll.wav" --block "$block" "${sets[@]}" > /dev/null
sox "$work/ours-preroll.wav" "$work/ours.wav" trim "${rate}s" 2> /dev/null

difference="$(sox -m -v 1 "$work/ardour.wav" -v -1 "$work/ours.wav" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p')"
echo "largest difference between Ardour and vst-host: $difference"
[ "$difference" = "0.000000" ]

#!/usr/bin/env bash
# Cross-checks a plug-in in a real VST 2 host: renders the default test signal through Ardour (headless,
# with the session script and file player in tools/ardour/) and through our own vst-host, and
# compares the two sample by sample, bit for bit, with sound-samples from the same build: a round
# trip through any other tool's sample format could hide a difference or make one. Ardour runs its
# engine before the export starts, so the plug-in has already seen silence; our render gets one
# second of silence in front, which brings the detectors to the same resting state, and that second
# is skipped again in the comparison.
# Needs the Debian package ardour (installed here when missing).
# Use: tools/ardour_check.sh PLUGIN.so ["idx=value,idx=value"]   (after tools/run.sh has built build/)
set -euo pipefail
usage='usage: tools/ardour_check.sh PLUGIN.so ["idx=value,idx=value"]
    render the default test signal through the plug-in in Ardour and in vst-host and compare them'
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/script_arguments.sh"
answers_help "$usage" "$@"
refuses_options "$usage" "$@"
if (($# == 0)); then refuses_arguments "$usage" "expected a plug-in library"; fi
if (($# > 2)); then refuses_arguments "$usage" "takes a plug-in library and a parameter list, not also ${*:3}"; fi
if [ ! -f "$1" ] || [ ! -r "$1" ]; then refuses_arguments "$usage" "no readable plug-in library at $1"; fi
plugin="$(readlink -f "$1")"
params="${2:-}"
# As vst-host --set reads them: an index from 0 and a value from 0 to 1, with a point for decimals.
# An empty item is a slip of the hand (read would drop one at the end unseen), not a parameter.
if [ -n "$params" ] && [[ ",$params," == *,,* ]]; then
  refuses_arguments "$usage" "the parameter list $params has an empty item"
fi
IFS=',' read -ra pairs <<< "$params"
sets=()
indices=()
for pair in "${pairs[@]}"; do
  if ! [[ "$pair" =~ ^([0-9]{1,9})=(([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?)$ ]] ||
     ! LC_ALL=C awk -v value="${BASH_REMATCH[2]}" 'BEGIN { exit !(value + 0 <= 1) }'; then
    refuses_arguments "$usage" "parameters are idx=value with idx from 0 and value from 0 to 1, not $pair"
  fi
  sets+=(--set "$pair")
  indices+=("$((10#${BASH_REMATCH[1]}))")
done
kit="$root/tools/ardour"
# Another build folder may be named in EMBERLINE_BUILD.
build="${EMBERLINE_BUILD:-$root/build}"
host="$build/bin/vst-host"
samples="$build/bin/sound-samples"
for tool in "$host" "$samples"; do
  if [ ! -x "$tool" ]; then
    echo "ardour_check.sh: no $tool: build it with tools/run.sh, or name the build folder in EMBERLINE_BUILD" >&2
    exit 1
  fi
done
# Ardour crashes on an index past the plug-in's last parameter instead of refusing it: vst-host
# tells the count, and the list is checked against it before Ardour is installed or run.
if ((${#indices[@]})); then
  count="$("$host" info "$plugin" | sed -n 's/^parameters: \([0-9]*\)$/\1/p')" || exit 1
  [ -n "$count" ] || { echo "ardour_check.sh: vst-host did not tell the parameters of $plugin" >&2; exit 1; }
  has="parameters 0 to $((count - 1))"
  ((count > 0)) || has="no parameters"
  for i in "${!indices[@]}"; do
    if ((indices[i] >= count)); then
      refuses_arguments "$usage" "the plug-in has $has, not ${indices[i]} (in ${pairs[i]})"
    fi
  done
fi
rate=48000
block=1024

if ! dpkg-query -W -f='${Status}' ardour 2>/dev/null | grep -q "install ok installed"; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends ardour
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

"$samples" pad "$work/in.wav" "$work/preroll.wav" --frames "$rate" > /dev/null
"$host" render "$plugin" "$work/preroll.wav" "$work/ours.wav" --block "$block" "${sets[@]}" > /dev/null
echo "Ardour's render (A) against vst-host's (B), sample by sample:"
"$samples" compare "$work/ardour-raw.wav" "$work/ours.wav" --skip-a "$lag" --skip-b "$rate"

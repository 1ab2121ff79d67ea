#!/usr/bin/env bash
# Cross-checks a plug-in in a real VST 2 host: renders the default test signal through Ardour (headless,
# through the kit in ../shared/tools/ardour-host) and through our own vst-host, and compares the two
# sample by sample. Ardour runs its engine before the export starts, so the plug-in has already seen
# silence; our render gets one second of silence in front, which brings the detectors to the same
# resting state, and that second is cut again before comparing.
# Use: tools/ardour_check.sh PLUGIN.so ["idx=value,idx=value"]   (after tools/run.sh has built build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
plugin="$(readlink -f "$1")"
params="${2:-}"
kit="$root/../shared/tools/ardour-host"
host="$root/build/bin/vst-host"

for p in ardour sox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ardour sox; break; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$host" make-test-signal "$work/in.wav" --rate 48000 --seconds 4 > /dev/null
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/silence.wav" trim 0 1.0
sox "$work/silence.wav" "$work/in.wav" "$work/preroll.wav"

QUIET=1 "$kit/vst2-render.sh" "$plugin" "$work/in.wav" "$work/ardour.wav" "$params" 1024 | grep -E "^(PLUGIN|EXPORT|WROTE)"

sets=()
IFS=',' read -ra pairs <<< "$params"
for pair in "${pairs[@]}"; do [ -n "$pair" ] && sets+=(--set "$pair"); done
"$host" render "$plugin" "$work/preroll.wav" "$work/ours-preroll.wav" --block 1024 "${sets[@]}" > /dev/null
sox "$work/ours-preroll.wav" "$work/ours.wav" trim 48000s 2> /dev/null

difference="$(sox -m -v 1 "$work/ardour.wav" -v -1 "$work/ours.wav" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p')"
echo "largest difference between Ardour and vst-host: $difference"
[ "$difference" = "0.000000" ]

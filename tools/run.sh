#!/usr/bin/env bash
# The main job: builds the plug-ins and renders the bundled default input through contrasting
# factory programs of each edition, printing a summary of every render.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/script_arguments.sh"
takes_no_arguments 'usage: tools/run.sh
    installs what building needs when it is missing (tools/setup.sh), builds the plug-ins and KOVA
    modules (Release, in build/), prints what each plug-in tells a host and renders the bundled test
    signal through factory programs of each plug-in and through each module into build/render/' "$@"
cd "$root"
bash tools/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMBERLINE_TESTS=OFF
cmake --build build -j "$(nproc)"

# The plug-ins keep per-user settings (default bank and preset, folders, meter preferences); these
# renders are no user's, so what they keep stays in build/ with the rest and no user's own settings
# change what they play.
export VOQ_SETTINGS_ROOT="$root/build/settings"

host="build/bin/vst-host"
for plugin in build/vst/*.so; do
  "$host" info "$plugin"
done

# One row per plug-in library in build/vst: its file name, then the factory programs to render,
# separated by "|".
renders=(
  "VOQ Emberline2.so|Default|Mix heavyDriven Tape|MultiBandCompLim Heavy"
  "VOQ Emberline.so|Default|Mix Finalize 2|Guitar Track"
  "VOQ Emberlet.so|Default|Bass Line Track|Snare Drum Track"
)

out="build/render"
input="$out/default-input.wav"
mkdir -p "$out"
echo
"$host" make-test-signal "$input"

for row in "${renders[@]}"; do
  IFS='|' read -r -a fields <<< "$row"
  library="${fields[0]}"
  plugin="build/vst/$library"
  for program in "${fields[@]:1}"; do
    # Spaces in names would make every later use of the files awkward.
    name="${library%.so}-$program"
    echo
    "$host" render "$plugin" "$input" "$out/${name// /_}.wav" --program "$program"
  done
done

# Each KOVA adapter renders the default input through its edition's plug-in: in real time through
# the engine callback of its stereo type, and offline through its offline type, which is mono. Rows:
# the module in build/kova, its stereo type, its offline type.
adapters=(
  "VOQ Emberline Wrapper|VELm|VELa"
  "VOQ Emberlet Wrapper|VETs|VETa"
)
for row in "${adapters[@]}"; do
  IFS='|' read -r module realtime offline <<< "$row"
  name="${module// /_}"
  echo
  build/bin/kova-host render "build/kova/$module.so" "$input" "$out/$name-realtime.wav" --type "$realtime"
  echo
  echo "$offline renders offline in mono: it hears the left channel of the input and writes one channel"
  build/bin/kova-host render "build/kova/$module.so" "$input" "$out/$name-offline.wav" --type "$offline" --offline
done

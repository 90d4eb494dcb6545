#!/usr/bin/env bash
# The quick start's main job: decode a demo RS41 flight with the headless runner. The flight
# is rendered once by the project's synthesizer (fixed seed, light receiver noise).
set -euo pipefail
build=${1:-build/release}
demo="$build/demo"
mkdir -p "$demo"
# A fresh set of session files for every showing.
rm -rf "$demo/logs"
if [ ! -f "$demo/rs41-demo.wav" ]; then
    "$build/tools/sondegen/teltrace-sondegen" rs41 -o "$demo/rs41-demo.wav" --seconds 150 \
        --seed 42 --snr 14 --lowpass 6000 --serial T1520042 --launch 52.2,13.4,100 --wind 12,250
fi
echo "Decoding the demo RS41 flight ($demo/rs41-demo.wav) with teltrace-cli:"
echo
"$build/src/cli/teltrace-cli" -m rs41 --set LaunchLat=52.2 --log-dir "$demo/logs" "$demo/rs41-demo.wav"
echo
echo "The session files of this flight are in $demo/logs:"
ls -1 "$demo/logs" | sed 's/^/  /'

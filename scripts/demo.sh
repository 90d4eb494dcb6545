#!/usr/bin/env bash
# The quick start's main job: decode a demo RS41 flight. With a display, the desktop program
# plays the recording as live audio with RS41 decoding running; without one, the headless
# runner decodes it. The flight is rendered once by the project's synthesizer (fixed seed,
# light receiver noise).
set -euo pipefail
build=${1:-build/release}
demo="$build/demo"
mkdir -p "$demo"
if [ ! -f "$demo/rs41-demo-flight.wav" ]; then
    "$build/tools/sondegen/teltrace-sondegen" rs41 -o "$demo/rs41-demo-flight.wav" --seconds 600 \
        --seed 42 --snr 14 --lowpass 6000 --serial T1520042 --launch 52.2,13.4,100 --wind 12,250
fi

if [ -x "$build/src/app/teltrace" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    echo "Starting Teltrace: the demo RS41 flight ($demo/rs41-demo-flight.wav) plays as live audio."
    echo "The information window fills within seconds; Decode > Stop decoding stops, File > Exit quits."
    echo "Session files go to $demo/logs; the demo keeps its own settings in $demo/Teltrace.ini."
    exec "$build/src/app/teltrace" --settings "$demo/Teltrace.ini" --log-dir "$demo/logs" \
        --source-file "$demo/rs41-demo-flight.wav" --mode rs41 --start
fi

if [ -x "$build/src/app/teltrace" ]; then
    echo "No display found: decoding the demo flight headless with teltrace-cli instead."
fi
# A fresh set of session files for every showing.
rm -rf "$demo/logs"
echo "Decoding the demo RS41 flight ($demo/rs41-demo-flight.wav) with teltrace-cli:"
echo
"$build/src/cli/teltrace-cli" -m rs41 --set LaunchLat=52.2 --log-dir "$demo/logs" "$demo/rs41-demo-flight.wav"
echo
echo "The session files of this flight are in $demo/logs:"
ls -1 "$demo/logs" | sed 's/^/  /'

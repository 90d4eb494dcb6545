#!/usr/bin/env bash
# Re-creates the RS41 clips of tests/data/rs41 with the synthesizer (fixed seeds, so the
# clips come out the same every time), then their expected outputs.
#   tools/sondegen/make-rs41-corpus.sh BUILD_DIR
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")/../.." && pwd)
gen="$build/tools/sondegen/teltrace-sondegen"
data="$here/tests/data/rs41"

# name|seconds|clip extension|synthesizer options|decoder options|what the case shows
cases=(
  "clean|52|flac||||A clean ascent long enough to collect the whole calibration: pressure, temperature and humidity are published from the 50th frame on, and wind once 41 points are in."
  "noisy|8|wav|--snr 6 --lowpass 6000 --seed 2|||White noise 6 dB below the signal in a 6 kHz receiver bandwidth: near the edge of decoding, most blocks still pass their checks."
  "inverted|6|wav|--invert|||The discriminator's other polarity: the sync word is found inverted and the frames decode exactly like normal audio."
  "clock_plus150|8|wav|--ppm 150|||The transmitter's bit clock 150 ppm fast: the zero-crossing clock recovery follows it."
  "clock_minus150|8|wav|--ppm -150|||The transmitter's bit clock 150 ppm slow."
  "speaker|6|wav|--speaker --snr 35 --lowpass 8000|--speaker||Audio taken from a loudspeaker output (strongly high-passed), decoded with the loudspeaker option (Start RS41 from spkr audio)."
  "low_level_dc|6|wav|--level 0.05 --dc 0.02|||A weak signal (5 % of full scale) with a DC offset inside its swing."
  "corrupt_status|5|wav|--corrupt status@2|||Frame 3's status block is damaged: the point is still added with its frame number and raw line, but serial and record keep their previous values."
  "no_fix|5|wav|--no-fix|||A sonde without GPS fix reports the all-zero position: no position, no wind."
  "no_pressure_sensor|52|flac|--no-pressure-sensor|||Calibration fragment 33 says the sonde has no pressure sensor: once the calibration is complete the pressure comes from the GPS height."
  "dropout|8|wav|--dropout 3.1,1.6 --seed 3|||The signal drops out for 1.6 s: the frames in the gap are lost and decoding resumes behind it."
)

for spec in "${cases[@]}"; do
    IFS='|' read -r name seconds ext synth decode _ what <<<"$spec"
    dir="$data/$name"
    mkdir -p "$dir"
    rm -f "$dir"/*.wav "$dir"/*.flac
    # shellcheck disable=SC2086
    "$gen" rs41 -o "$dir/$name.$ext" --truth "$dir/truth.jsonl" --seconds "$seconds" $synth
    # The launch site of the flight, which the wind computation takes its latitude from.
    decode="--set LaunchLat=52.2 $decode"
    args=""
    for word in $decode; do args="$args${args:+, }\"$word\""; done
    printf '{"mode": "rs41", "args": [%s]}\n' "$args" > "$dir/case.json"
    cat > "$dir/README.md" <<MD
# rs41 / $name

$what

Made with the project's synthesizer (default flight: launch 52.2 N 13.4 E at 100 m, 5 m/s
climb, wind 10 m/s from 270 degrees, serial S3210123, frames from 4000, GPS week 2400 from
Wednesday 12:00:00):

    teltrace-sondegen rs41 -o $name.$ext --truth truth.jsonl --seconds $seconds $synth

8-bit, 48 kHz, mono. The true values of every frame are in \`truth.jsonl\`; \`expected.jsonl\`
is the decoder's output (\`teltrace-cli --json -m rs41 $decode\`) checked against them when
the case was made.
MD
done
"$build/tests/regress/regress_runner" >/dev/null 2>&1 || true
"$here/tests/regress/rebuild.sh" "$build/tests/regress/regress_runner" "$build/src/cli/teltrace-cli"

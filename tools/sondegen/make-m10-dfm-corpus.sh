#!/usr/bin/env bash
# Re-creates the M10, M20, DFM-06 and DFM-09 clips of tests/data with the synthesizer (fixed
# seeds, so the clips come out the same every time), then their expected outputs.
#   tools/sondegen/make-m10-dfm-corpus.sh BUILD_DIR
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")/../.." && pwd)
gen="$build/tools/sondegen/teltrace-sondegen"

# The M20 is decoded in the M10 mode with its own frame length byte (0x45).
m20_decode="--set M2K2trigger=69"
falling="--start-height 29990 --burst 30000"
south_west="--launch -34.9,-56.2,30"

# folder|synthesizer family|seconds|clip extension|synthesizer options|decoder options|what the case shows
cases=(
  "m10/clean|m10|6|flac||||A clean M10 (type 9F) ascent: position, velocities, time of week, temperature, humidity and the serial number of every frame."
  "m10/m2k2|m10|4|flac|--type 8f|||The older M2K2 frame type (8F) with the same layout."
  "m10/m10new|m10|4|flac|--type af|||Type AF, whose position block carries latitude and longitude in millionths of a degree and the UTC date and time."
  "m10/south_west|m10|4|flac|$south_west|||Launched at 34.9 S 56.2 W: latitude and longitude decode negative."
  "m10/south_west_af|m10|4|flac|$south_west --type af|||Type AF south and west of Greenwich."
  "m10/descent_coarse|m10|5|flac|$falling --coarse-velocity|||A falling sonde whose velocities are sent in steps of 0.02 m/s (bit 0 of byte 29 set)."
  "m10/noisy|m10|6|wav|--snr 6 --lowpass 6000 --seed 2|||White noise 6 dB below the signal in a 6 kHz receiver bandwidth: near the edge of decoding, some frames fail their check and are lost."
  "m10/inverted|m10|4|wav|--invert --snr 20|||The discriminator's other polarity: delay and multiply does not care, every frame decodes."
  "m10/clock_plus150|m10|4|wav|--ppm 150 --snr 20|||The transmitter's bit clock 150 ppm fast: the decoder has no clock recovery, the resampled bit still fits a whole frame."
  "m10/low_level_dc|m10|4|wav|--level 0.05 --dc 0.02|||A weak signal (5 % of full scale) with a DC offset inside its swing."
  "m10/dropout|m10|6|wav|--dropout 2.1,1.6 --seed 3 --snr 20|||The signal drops out for 1.6 s: the frames in the gap are lost, decoding resumes behind it."
  "m20/clean|m20|6|flac||$m20_decode||A clean M20 ascent, decoded in the M10 mode with frame length byte 45: position, velocities, time of week, thermistor temperature, humidity and serial."
  "m20/south_west|m20|4|flac|$south_west|$m20_decode||Launched at 34.9 S 56.2 W: latitude and longitude decode negative."
  "m20/descent|m20|5|flac|$falling|$m20_decode||A falling M20."
  "m20/noisy|m20|6|wav|--snr 6 --lowpass 6000 --seed 2|$m20_decode||White noise 6 dB below the signal in a 6 kHz receiver bandwidth."
  "m20/inverted|m20|4|wav|--invert --snr 20|$m20_decode||The discriminator's other polarity."
  "dfm06/clean|dfm06|6|flac||||A clean DFM-06 ascent: three frames a second, one cycle of data blocks 0, 1, 2, 3, 4 and 8 a second, each decoded when the next begins."
  "dfm06/south_west_descent|dfm06|5|flac|$south_west $falling|||A falling sonde south and west of Greenwich: negative latitude and longitude, negative climb."
  "dfm06/noisy|dfm06|6|wav|--snr 14 --lowpass 6000 --seed 2|||White noise 14 dB below the signal in a 6 kHz receiver bandwidth. (From about 10 dB on, a code word now and then takes three flipped bits and reads as another digit; a DFM frame has no check to catch it.)"
  "dfm06/inverted|dfm06|4|wav|--invert --snr 20|||The discriminator's other polarity: the sync word arrives as BA 30 and the frames decode inverted."
  "dfm06/clock_minus150|dfm06|4|wav|--ppm -150 --snr 20|||The transmitter's bit clock 150 ppm slow."
  "dfm06/low_level_dc|dfm06|4|wav|--level 0.05 --dc 0.02|||A weak signal (5 % of full scale) with a DC offset inside its swing."
  "dfm09/clean|dfm09|6|flac||||A clean DFM-09 ascent: the same frames, with the DFM-09's temperature and humidity formulas."
  "dfm09/descent|dfm09|5|flac|$falling|||A falling DFM-09."
  "dfm09/noisy|dfm09|6|wav|--snr 14 --lowpass 6000 --seed 4|||White noise 14 dB below the signal in a 6 kHz receiver bandwidth."
  "dfm09/inverted|dfm09|4|wav|--invert --snr 20|||The discriminator's other polarity."
)

for spec in "${cases[@]}"; do
    IFS='|' read -r folder family seconds ext synth decode _ what <<<"$spec"
    name=${folder#*/}
    mode=${folder%/*}
    [ "$mode" = m20 ] && mode=m10
    dir="$here/tests/data/$folder"
    mkdir -p "$dir"
    rm -f "$dir"/*.wav "$dir"/*.flac
    # shellcheck disable=SC2086
    "$gen" "$family" -o "$dir/$name.$ext" --truth "$dir/truth.jsonl" --seconds "$seconds" $synth
    args=""
    for word in $decode; do args="$args${args:+, }\"$word\""; done
    printf '{"mode": "%s", "args": [%s]}\n' "$mode" "$args" > "$dir/case.json"
    cat > "$dir/README.md" <<MD
# $folder

$what

Made with the project's synthesizer (default flight: launch 52.2 N 13.4 E at 100 m, 5 m/s
climb, wind 10 m/s from 270 degrees; M10/M20 from GPS time Wednesday 12:00:00, DFM from
2026-12-16 12:00:00 UTC):

    teltrace-sondegen $family -o $name.$ext --truth truth.jsonl --seconds $seconds${synth:+ $synth}

8-bit, 48 kHz, mono. The true values of every frame (DFM: of every cycle a receiver can
decode) are in \`truth.jsonl\`; \`expected.jsonl\` is the decoder's output
(\`teltrace-cli --json -m $mode${decode:+ $decode}\`) checked against them when the case was made.
MD
done
for spec in "${cases[@]}"; do
    IFS='|' read -r folder _ <<<"$spec"
    "$here/tests/regress/rebuild.sh" "$build/tests/regress/regress_runner" "$build/src/cli/teltrace-cli" \
        "$here/tests/data/$folder"
done

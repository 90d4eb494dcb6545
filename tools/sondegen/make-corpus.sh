#!/usr/bin/env bash
# Re-creates the clips of a family's recorded-signal cases in tests/data/FAMILY with the
# synthesizer (fixed seeds, so the clips come out the same every time), then their expected
# outputs. The cases of a family are listed in tools/sondegen/corpus/FAMILY.cases, one a line:
#   name|seconds|clip extension|synthesizer options|decoder options|what the case shows
# A line "mode=NAME" decodes the family in another decoder mode (the M20 in the M10 mode); a
# line "truth=JSON" gives the following cases wider truth tolerances (positions the receiver
# solves itself). "{case}" in the options stands for the case folder, for files kept beside
# the clip (the RS92's orbit file).
#   tools/sondegen/make-corpus.sh FAMILY [BUILD_DIR]
set -euo pipefail
family=$1
build=${2:-build/release}
here=$(cd "$(dirname "$0")/../.." && pwd)
gen="$build/tools/sondegen/teltrace-sondegen"
data="$here/tests/data/$family"
list="$here/tools/sondegen/corpus/$family.cases"
[ -f "$list" ] || { echo "make-corpus.sh: no $list" >&2; exit 2; }

dirs=()
mode=$family
truth=""
while IFS='|' read -r name seconds ext synth decode what; do
    [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
    if [ "${name%%=*}" = mode ]; then
        mode=${name#mode=}
        continue
    fi
    if [ "${name%%=*}" = truth ]; then
        truth=${name#truth=}
        continue
    fi
    dir="$data/$name"
    mkdir -p "$dir"
    rm -f "$dir"/*.wav "$dir"/*.flac
    # shellcheck disable=SC2086
    "$gen" "$family" -o "$dir/$name.$ext" --truth "$dir/truth.jsonl" --seconds "$seconds" \
        ${synth//\{case\}/$dir}
    # The launch site of the flight, which the wind computation takes its latitude from.
    decode="--set LaunchLat=52.2 $decode"
    args=""
    for word in $decode; do args="$args${args:+, }\"$word\""; done
    if [ -n "$truth" ]; then
        printf '{"mode": "%s", "args": [%s], "truth_tolerance": %s}\n' "$mode" "$args" "$truth" \
            > "$dir/case.json"
    else
        printf '{"mode": "%s", "args": [%s]}\n' "$mode" "$args" > "$dir/case.json"
    fi
    cat > "$dir/README.md" <<MD
# $family / $name

$what

Made with the project's synthesizer from its default flight (launch 52.2 N 13.4 E at 100 m,
5 m/s climb, wind 10 m/s from 270 degrees; the family's default serial and frame numbers):

    teltrace-sondegen $family -o $name.$ext --truth truth.jsonl --seconds $seconds ${synth//\{case\}/.}

8-bit, 48 kHz, mono. The true values of every frame are in \`truth.jsonl\`; \`expected.jsonl\`
is the decoder's output (\`teltrace-cli --json -m $mode $decode\`), which the corpus runner
also checks against the truth.
MD
    dirs+=("$dir")
done < "$list"
"$here/tests/regress/rebuild.sh" "$build/tests/regress/regress_runner" "$build/src/cli/teltrace-cli" "${dirs[@]}"

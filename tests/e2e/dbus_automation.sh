#!/usr/bin/env bash
# The automation interface against a real session bus: the desktop program (off screen) decodes
# a corpus RS41 flight while gdbus reads GetSondeData fields; without a session bus the program
# runs on and says in one line that there is no automation interface.
# Usage: dbus_automation.sh TELTRACE RECORDING   (run inside dbus-run-session)
set -euo pipefail

teltrace=$1
recording=$2
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"

fail() { echo "FAIL: $*" >&2; exit 1; }
field() {
    gdbus call --session --dest org.orvane.Teltrace --object-path /org/orvane/Teltrace \
        --method org.orvane.Teltrace.GetSondeData "$1" 2>&1
}
# Polls `field N` for up to 20 s until its answer matches the pattern; prints the answer.
await() {
    local answer
    for _ in $(seq 200); do
        answer=$(field "$1" || true)
        if [[ $answer =~ $2 ]]; then echo "$answer"; return 0; fi
        sleep 0.1
    done
    fail "field $1 never matched '$2' (last: $answer)"
}

"$teltrace" --source-file "$recording" --mode rs41 --start --settings "$work/settings.ini" \
    --log-dir "$work/logs" 2>"$work/stderr" &
pid=$!

await 0 "^\(<'S3210123'>,\)$" >/dev/null
await 1 '^\(<52\.2[0-9]*>,\)$' >/dev/null
await 6 "^\(<'[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}UTC'>,\)$" >/dev/null
first=$(await 13 '^\(<int16 [0-9]+>,\)$' | tr -dc 0-9)
sleep 1.5
second=$(field 13 | sed 's/[^0-9]//g')
[ "$second" -gt "$first" ] || fail "the frame number did not advance while decoding ($first, $second)"
# busctl (where systemd is installed) marshals the int16 argument itself: a client of another
# library.
if command -v busctl >/dev/null; then
    busctl --user call org.orvane.Teltrace /org/orvane/Teltrace org.orvane.Teltrace \
        GetSondeData n 2 | grep -Eq '^v d 13\.4' || fail "busctl did not read the longitude"
fi
[[ $(field 15 || true) == *org.orvane.Teltrace.Error.NoValue* ]] || fail "field 15 has a value"
grep -q "automation" "$work/stderr" && fail "a session bus was there: $(cat "$work/stderr")"

kill -TERM "$pid"
wait "$pid" || fail "the program did not end cleanly"
pid=
[[ $(field 0 || true) == *ServiceUnknown* ]] || fail "the name was kept after the program ended"

# No session bus: the program still runs, and says why there is no interface.
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$teltrace" --settings "$work/settings.ini" \
    --log-dir "$work/logs" 2>"$work/stderr" &
pid=$!
for _ in $(seq 100); do
    grep -q "automation" "$work/stderr" && break
    sleep 0.1
done
kill -0 "$pid" || fail "the program ended without a session bus"
[ "$(grep -c "no session D-Bus, so no automation interface" "$work/stderr")" -eq 1 ] ||
    fail "no single line about the missing bus: $(cat "$work/stderr")"
echo "automation interface: ok"

#!/usr/bin/env bash
# The generated bash completion of teltrace-cli completes options, their values, and every
# option the help text names.
# Usage: check-completion.sh COMPLETION_FILE TELTRACE_CLI
set -uo pipefail
# shellcheck source=/dev/null
source "$1"
cli=$2
failed=0

complete_line() {  # the words offered for the last word of "$@"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _teltrace_cli
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {  # expect "WORDS" teltrace-cli ARG...
    local want=$1 got
    shift
    got=$(complete_line "$@")
    if [ "$got" != "$want" ]; then
        echo "completing '$*': got '$got', expected '$want'" >&2
        failed=1
    fi
}

expect "--orbit --orbit-kind " teltrace-cli --orb
expect "rs92agp rs92kl rs92sgp " teltrace-cli -m rs9
expect "rs41 " teltrace-cli -q --mode rs4
expect "2d 3d " teltrace-cli --solution ""
expect "ephemeris " teltrace-cli --orbit-kind e
expect "" teltrace-cli --qnh 10
expect "udp: " teltrace-cli -q ud

options=" $(complete_line teltrace-cli --) "
for option in $("$cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    if [[ $options != *" $option "* ]]; then
        echo "the help names $option, the completion does not offer it" >&2
        failed=1
    fi
done
exit $failed

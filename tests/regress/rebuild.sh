#!/usr/bin/env bash
# Rewrites expected.jsonl of every corpus case (or of the cases given) from the present decoders.
set -euo pipefail
runner=$1
cli=$2
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
cases=("$@")
[ ${#cases[@]} -gt 0 ] || mapfile -t cases < <(find "$here/data" -mindepth 2 -maxdepth 2 -type d | sort)
for c in "${cases[@]}"; do
    "$runner" --cli "$cli" --rebuild "$c"
done

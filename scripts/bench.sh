#!/usr/bin/env bash
# Runs the benchmarks of a build folder (default build/release) and prints their figures.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=Pipeline).
set -euo pipefail

build=${1:-build/release}
[ $# -gt 0 ] && shift
program="$build/bench/teltrace_bench"
if [ ! -x "$program" ]; then
    echo "bench.sh: $program not found; build with -DBUILD_BENCHMARKS=ON" >&2
    exit 1
fi
exec "$program" --benchmark_counters_tabular=true "$@"

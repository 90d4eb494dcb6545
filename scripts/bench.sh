#!/usr/bin/env bash
# Runs the benchmarks of a build folder (default build/release) and prints their figures.
# Extra arguments go to the benchmark programs (e.g. --benchmark_filter=Pipeline).
set -euo pipefail

build=${1:-build/release}
[ $# -gt 0 ] && shift
for program in "$build/bench/teltrace_bench" "$build/bench/teltrace_gui_bench"; do
    if [ ! -x "$program" ]; then
        echo "bench.sh: $program not found; build with -DBUILD_BENCHMARKS=ON" >&2
        continue
    fi
    "$program" --benchmark_counters_tabular=true "$@"
done

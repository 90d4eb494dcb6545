#!/usr/bin/env bash
# The quick start's main job: show Teltrace's headless runner.
set -euo pipefail
build=${1:-build/release}
exec "$build/src/cli/teltrace-cli" --help

#!/usr/bin/env bash
# Runs the benchmarks of a build tree made with -DCDA_BENCH=ON.
set -euo pipefail
build=${1:-build-bench}
"$build/bin/demux_bench" "${@:2}"

#!/usr/bin/env bash
# The cost of --rip-all --verify (test and copy) against a plain --rip-all, WAV and FLAC, on
# the benchmarks' disc (scripts/bench-image.sh) through the emulated CD drive at 1 ms a
# request: the medians of the wall times and their ratio beside the goal (2.1).
# Usage: scripts/bench-verify.sh BUILD_DIR [RUNS]   (default 3 runs of each)
# Environment: CDA_BENCH_MINUTES  length of the track (default 10)
set -euo pipefail
build=${1:?usage: scripts/bench-verify.sh BUILD_DIR [RUNS]}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
cue=$("$here/bench-image.sh" "$build" "${CDA_BENCH_MINUTES:-10}")
work="$build/bench-work/verify"
play="$build/bin/cda-play"

# The median of `runs` wall times of one rip, in seconds.
median_rip() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work"
    local start end
    start=$(date +%s.%N)
    "$here/with-cd-drive" "$cue" --delay-ms 1 -- \
      bash -c 'exec "$0" --drive "D=$CDA_CD_DEVICE" --rip-all "$1" "${@:2}" D: 2>/dev/null' \
      "$play" "$work" "$@" || { echo "bench-verify: the rip $* failed" >&2; exit 1; }
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'
}

printf '%-36s %8s %8s %8s %8s\n' "rip of the disc" "plain s" "verify s" "ratio" "goal"
for format in wav flac; do
  flags=()
  [ "$format" = flac ] && flags=(--flac)
  plain=$(median_rip "${flags[@]}")
  verified=$(median_rip "${flags[@]}" --verify)
  awk -v f="$format" -v p="$plain" -v v="$verified" \
    'BEGIN {printf "%-36s %8.2f %8.2f %8.2f %8s\n", f ", emulated drive (1 ms a request)", p, v, v / p, "<= 2.1"}'
done
rm -rf "$work"

#!/usr/bin/env bash
# Fuzzes each target of a fuzz build for SECONDS, from its seeds, its saved regressions and
# the corpus it grew in earlier runs (kept in BUILD/corpus/<target>; the source tree is only
# read). Prints per target the runs, runs per second, corpus size and findings; exits
# non-zero when any target finds a fault.
# Usage: scripts/fuzz.sh BUILD_DIR [SECONDS] [TARGET...]
#   FUZZ_PARALLEL=N runs at most N targets at once (default: the number of cores).
set -euo pipefail

usage="usage: scripts/fuzz.sh BUILD_DIR [SECONDS] [TARGET...]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=${2:-300}
# libFuzzer takes 0 as no limit at all.
if ! [[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]]; then
  echo "fuzz: SECONDS must be a positive number" >&2
  exit 2
fi
shift $(( $# >= 2 ? 2 : 1 ))
source_dir=$(cd "$(dirname "$0")/../tests/fuzz" && pwd)
list=$build/tests/fuzz/targets.txt
[ -f "$list" ] || { echo "fuzz: no $list; configure the build with -DCDA_FUZZ=ON" >&2; exit 2; }
parallel=${FUZZ_PARALLEL:-$(nproc)}

declare -A max_len executable
names=()
while read -r name len exe; do
  [ -n "$name" ] || continue
  max_len[$name]=$len
  executable[$name]=$exe
  names+=("$name")
done < "$list"
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -n "${executable[$name]:-}" ] || { echo "fuzz: no target $name" >&2; exit 2; }
  done
  names=("$@")
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run_target() {
  local name=$1 corpus=$build/corpus/$1 findings=$build/fuzz-findings/$1
  mkdir -p "$corpus" "$findings" "$build/fuzz-logs"
  local dirs=("$corpus") dir
  for dir in "$source_dir/corpus/$name" "$source_dir/regressions/$name"; do
    [ -d "$dir" ] && dirs+=("$dir")
  done
  # The first directory is where new inputs go; the others are only read.
  "${executable[$name]}" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len="${max_len[$name]}" -print_final_stats=1 -artifact_prefix="$findings/" \
    "${dirs[@]}" > "$build/fuzz-logs/$name.log" 2>&1
}

echo "fuzz: ${#names[@]} target(s), ${seconds} s each, $parallel at once; logs in $build/fuzz-logs"
declare -A status
pids=()
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_target "$name" &
  pids+=("$!:$name")
done
for entry in "${pids[@]}"; do
  rc=0
  wait "${entry%%:*}" || rc=$?
  status[${entry#*:}]=$rc
done

stat() { sed -n "s/^stat::$1: *//p" "$build/fuzz-logs/$2.log" | tail -1; }

failed=0
printf '%-20s %12s %10s %16s %9s\n' target execs exec/s corpus findings
for name in "${names[@]}"; do
  corpus=$build/corpus/$name
  files=$(find "$corpus" -type f | wc -l)
  kib=$(du -sk "$corpus" | cut -f1)
  found=$(find "$build/fuzz-findings/$name" -type f \
          \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-20s %12s %10s %16s %9s\n' "$name" "$(stat number_of_executed_units "$name")" \
    "$(stat average_exec_per_sec "$name")" "$files files ${kib} KiB" "$found"
  if [ "$found" -gt 0 ] || [ "${status[$name]}" -ne 0 ]; then
    failed=1
    echo "  $name: exit ${status[$name]}; findings in $build/fuzz-findings/$name," \
         "log in $build/fuzz-logs/$name.log"
  fi
done
exit $failed

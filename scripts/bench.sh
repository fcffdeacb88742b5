#!/usr/bin/env bash
# Runs the benchmarks of a build tree made with -DCDA_BENCH=ON -DCMAKE_BUILD_TYPE=Release:
# demux_bench in process first, then cda-play beside its peers on one disc image: cd-paranoia
# with its checks off and on, and ffmpeg's libcdio input device. Every tool reads the same
# sectors of the same track into a file; each output is checked against the disc once, then
# the tools take turns for the timed runs, and the medians are printed as a table.
# Usage: scripts/bench.sh BUILD_DIR [DEMUX_BENCH_ARGS...]
# Environment: CDA_BENCH_RUNS     timed runs of each tool (default 9: runs of a fraction of
#                                a second on a shared machine scatter)
#              CDA_BENCH_MINUTES  length of the track (default 10)
# Where the time goes: scripts/bench-profile.sh.
set -euo pipefail
build=${1:-build-bench}
runs=${CDA_BENCH_RUNS:-9}
minutes=${CDA_BENCH_MINUTES:-10}
here=$(cd "$(dirname "$0")" && pwd)

type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ "$type" != Release ]; then
  echo "bench: $build is a '${type:-unconfigured}' build; figures need -DCMAKE_BUILD_TYPE=Release" >&2
  exit 2
fi
for tool in cd-paranoia ffmpeg timeout cmp; do
  command -v "$tool" >/dev/null || { echo "bench: no $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done

echo "== demux_bench (in process)"
"$build/bin/demux_bench" "${@:2}"

cue=$("$here/bench-image.sh" "$build" "$minutes")
pcm=${cue%.cue}.pcm
work=$(dirname "$cue")
out="$work/out"
timing="$work/time.txt"
errors="$work/stderr.txt"
sectors=0  # known once cda-play has read the track: the others read as many

tools=(cda_raw cda_portable cda_wav paranoia_off paranoia_on ffmpeg)
declare -A label=(
  [cda_raw]="cda-play --raw"
  [cda_portable]="cda-play --raw (cue reader)"
  [cda_wav]="cda-play --out (WAV)"
  [paranoia_off]="cd-paranoia -Z (checks off)"
  [paranoia_on]="cd-paranoia (checks on)"
  [ffmpeg]="ffmpeg -f libcdio"
)

# The command of a tool, in cmd.
set_command() {
  local span="1[.0]-1[.$((sectors - 1))]"
  case $1 in
    cda_raw) cmd=("$build/bin/cda-play" --drive "D=$cue" --raw "$out" 'D:\Track01.cda') ;;
    cda_portable) cmd=("$build/bin/cda-play" --drive "D=${cue%.cue}-portable.cue" --raw "$out" 'D:\Track01.cda') ;;
    cda_wav) cmd=("$build/bin/cda-play" --drive "D=$cue" --out "$out" 'D:\Track01.cda') ;;
    paranoia_off) cmd=(cd-paranoia -q -d "$cue" -Z -r "$span" "$out") ;;
    paranoia_on) cmd=(cd-paranoia -q -d "$cue" -r "$span" "$out") ;;
    # The device does not stop at the end of the image: bounded to the sectors, one a packet,
    # and in time should that fail.
    ffmpeg) cmd=(timeout -s KILL 300 ffmpeg -hide_banner -nostdin -loglevel error -y -f libcdio -i "$cue"
                 -frames:a "$sectors" -map 0:a -c copy -f s16le "$out") ;;
  esac
}

# One run of a tool, its "wall user sys maxrss_kib" in $timing.
run() {
  rm -f "$out"
  sync -f "$work"
  set_command "$1"
  if ! "$build/bin/cda-timed-run" "$timing" "${cmd[@]}" >/dev/null 2>"$errors"; then
    echo "bench: ${label[$1]} failed:" >&2
    cat "$errors" >&2
    exit 1
  fi
}

# The output holds the track's first $sectors sectors exactly (after the WAV header).
check() {
  local skip=0 bytes=$((sectors * 2352))
  [ "$1" = cda_wav ] && skip=44
  if [ "$(stat -c %s "$out")" -ne $((skip + bytes)) ] || ! cmp -s -i "$skip:0" -n "$bytes" "$out" "$pcm"; then
    echo "bench: ${label[$1]} did not read the track's bytes (output $(stat -c %s "$out") bytes)" >&2
    exit 1
  fi
}

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

run cda_raw
sectors=$(($(stat -c %s "$out") / 2352))
for t in "${tools[@]}"; do
  run "$t"
  check "$t"
  : >"$work/runs-$t.txt"
done
for ((r = 0; r < runs; r++)); do
  for t in "${tools[@]}"; do
    run "$t"
    cat "$timing" >>"$work/runs-$t.txt"
  done
done
rm -f "$out"

declare -A wall best cpu user sys rss
for t in "${tools[@]}"; do
  f="$work/runs-$t.txt"
  wall[$t]=$(awk '{print $1}' "$f" | median)
  best[$t]=$(awk '{print $1}' "$f" | sort -g | head -n 1)
  cpu[$t]=$(awk '{print $2 + $3}' "$f" | median)
  user[$t]=$(awk '{print $2}' "$f" | median)
  sys[$t]=$(awk '{print $3}' "$f" | median)
  rss[$t]=$(awk '{print $4}' "$f" | median)
done

echo
echo "== cda-play beside the peers: $sectors sectors ($(awk -v s="$sectors" 'BEGIN {printf "%.2f", s / 75}') s," \
     "$((sectors * 2352)) bytes) of track 1 of $(basename "$cue"), to a file; median of $runs runs"
echo "   $(cd-paranoia --version 2>&1 | head -n 1); $(ffmpeg -hide_banner -version | head -n 1 | cut -d' ' -f1-3)"
printf '%-28s %8s %8s %8s %8s %8s %10s %9s %9s\n' tool "wall s" "best s" "CPU s" "user s" "sys s" "max RSS" \
       "wall/cda" "CPU/cda"
for t in "${tools[@]}"; do
  awk -v name="${label[$t]}" -v w="${wall[$t]}" -v b="${best[$t]}" -v c="${cpu[$t]}" -v u="${user[$t]}" -v s="${sys[$t]}" \
      -v m="${rss[$t]}" -v w0="${wall[cda_raw]}" -v c0="${cpu[cda_raw]}" 'BEGIN {
    printf "%-28s %8.3f %8.3f %8.3f %8.3f %8.3f %6.1f MiB %9s %9s\n", name, w, b, c, u, s, m / 1024,
           (w0 > 0 ? sprintf("%.2f", w / w0) : "-"), (c0 > 0 ? sprintf("%.2f", c / c0) : "-")
  }'
done
echo "(medians but best s, the shortest run; wall/cda and CPU/cda: the tool's median over cda-play --raw's,"
echo " above 1 where cda-play is faster)"

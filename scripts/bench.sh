#!/usr/bin/env bash
# Runs the benchmarks of a build tree made with -DCDA_BENCH=ON -DCMAKE_BUILD_TYPE=Release:
# demux_bench in process first, then cda-play beside what bounds each of its paths, on one
# disc image (scripts/bench-image.sh): a plain copy of the same bytes (dd bs=1M) into the same
# filesystem, on tmpfs and on disk; the same disc as a .cue, for the .nrg and the big-endian
# .toc; cd-paranoia -Z (and with its checks on, and ffmpeg's libcdio input device) from the
# image; and cd-paranoia -Z through the emulated CD drive with 1 ms a request, where the
# drive's log also counts the reads and every other command. Every tool reads the same sectors of the same track
# into a file; each output is checked against the disc once, then the tools take turns for
# the timed runs, and the medians are printed, then the ratios beside their limits.
# Usage: scripts/bench.sh BUILD_DIR [DEMUX_BENCH_ARGS...]
# Environment: CDA_BENCH_RUNS        timed runs of each tool on the image (default 9: runs of
#                                   a fraction of a second on a shared machine scatter)
#              CDA_BENCH_DRIVE_RUNS  timed runs of each tool on the emulated drive (default 3)
#              CDA_BENCH_MINUTES     length of the track (default 10)
#              CDA_BENCH_BEFORE      another such build tree (of an earlier version, say):
#                                   its cda-play takes its turns beside this one's, and each
#                                   ratio is given for both, measured in the same run
# Then the commands of a rip to the drive by kind, the time to the first byte through a
# pipe (from an image, and from the drive at 20 ms a command) beside cat's, --list beside
# cd-info, and the cost of --verify (scripts/bench-verify.sh). Last, cda-play through a real
# sound server (scripts/bench-sound.sh).
# Where the time goes: scripts/bench-profile.sh.
set -euo pipefail
build=${1:-build-bench}
runs=${CDA_BENCH_RUNS:-9}
drive_runs=${CDA_BENCH_DRIVE_RUNS:-3}
minutes=${CDA_BENCH_MINUTES:-10}
before=${CDA_BENCH_BEFORE:-}
here=$(cd "$(dirname "$0")" && pwd)

for tree in "$build" ${before:+"$before"}; do
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$tree/CMakeCache.txt" 2>/dev/null || true)
  if [ "$type" != Release ]; then
    echo "bench: $tree is a '${type:-unconfigured}' build; figures need -DCMAKE_BUILD_TYPE=Release" >&2
    exit 2
  fi
done
for tool in cd-paranoia ffmpeg timeout cmp dd; do
  command -v "$tool" >/dev/null || { echo "bench: no $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done

echo "== demux_bench (in process)"
"$build/bin/demux_bench" "${@:2}"

cue=$("$here/bench-image.sh" "$build" "$minutes")
base=${cue%.cue}
work=$(dirname "$cue")
disk=$work/out-disk
mkdir -p "$disk"
tmpfs=$(mktemp -d /dev/shm/cda-bench.XXXXXX)
trap 'rm -rf "$tmpfs"' EXIT
[ "$(stat -f -c %T "$tmpfs")" = tmpfs ] || { echo "bench: /dev/shm is not a tmpfs" >&2; exit 1; }
timing="$work/time.txt"
errors="$work/stderr.txt"
log="$work/requests.log"
export CDA_CD_EMULATOR_DIR=$build
sectors=0  # known once cda-play has read the track: the others read as many

# Rows of the image, then of the emulated drive; a tool "X@before" is tool X of the other tree.
image_tools=(rip_tmpfs dd_tmpfs rip_disk dd_disk wav_disk nrg_disk toc_disk paranoia_off paranoia_on ffmpeg)
drive_tools=(drive_rip drive_paranoia)
declare -A label=(
  [rip_tmpfs]="cda-play --raw, tmpfs"
  [dd_tmpfs]="dd bs=1M, tmpfs"
  [rip_disk]="cda-play --raw, disk"
  [dd_disk]="dd bs=1M, disk"
  [wav_disk]="cda-play --out (WAV), disk"
  [nrg_disk]="cda-play --raw .nrg, disk"
  [toc_disk]="cda-play --raw .toc (BE), disk"
  [paranoia_off]="cd-paranoia -Z, disk"
  [paranoia_on]="cd-paranoia (checks on), disk"
  [ffmpeg]="ffmpeg -f libcdio, disk"
  [drive_rip]="cda-play --raw, drive 1 ms"
  [drive_paranoia]="cd-paranoia -Z, drive 1 ms"
)
if [ -n "$before" ]; then
  for t in rip_tmpfs rip_disk nrg_disk toc_disk; do image_tools+=("$t@before"); done
  drive_tools+=("drive_rip@before")
fi

# The command of a tool in cmd, the file it writes in out.
set_command() {
  local tool=${1%@before} tree=$build
  [ "$tool" = "$1" ] || tree=$before
  local span="1[.0]-1[.$((sectors - 1))]" play=("$tree/bin/cda-play")
  local drive=("$here/with-cd-drive" "$cue" --delay-ms 1 --)
  case $tool in
    *_tmpfs) out=$tmpfs/out ;;
    *) out=$disk/out ;;
  esac
  case $tool in
    rip_*) cmd=("${play[@]}" --drive "D=$cue" --raw "$out" 'D:\Track01.cda') ;;
    dd_*) cmd=(dd if="$base.bin" of="$out" bs=1M iflag=count_bytes count=$((sectors * 2352)) status=none) ;;
    wav_disk) cmd=("${play[@]}" --drive "D=$cue" --out "$out" 'D:\Track01.cda') ;;
    nrg_disk) cmd=("${play[@]}" --drive "D=$base.nrg" --raw "$out" 'D:\Track01.cda') ;;
    toc_disk) cmd=("${play[@]}" --drive "D=$base-be.toc" --raw "$out" 'D:\Track01.cda') ;;
    paranoia_off) cmd=(cd-paranoia -q -d "$cue" -Z -r "$span" "$out") ;;
    paranoia_on) cmd=(cd-paranoia -q -d "$cue" -r "$span" "$out") ;;
    # The device does not stop at the end of the image: bounded to the sectors, one a packet,
    # and in time should that fail.
    ffmpeg) cmd=(timeout -s KILL 300 ffmpeg -hide_banner -nostdin -loglevel error -y -f libcdio -i "$cue"
                 -frames:a "$sectors" -map 0:a -c copy -f s16le "$out") ;;
    drive_rip) cmd=("${drive[@]}" bash -c 'exec "$0" --drive "D=$CDA_CD_DEVICE" --raw "$1" "D:\Track01.cda"'
                    "${play[@]}" "$out") ;;
    drive_paranoia) cmd=("${drive[@]}" bash -c 'exec cd-paranoia -q -d "$CDA_CD_DEVICE" -Z -r "$0" "$1"'
                         "$span" "$out") ;;
  esac
}

# One run of a tool, its "wall user sys maxrss_kib" in $timing; the drive logs its requests
# in LOG (default: none).
run() {
  set_command "$1"
  rm -f "$out" "$log"
  sync -f "$(dirname "$out")"
  if ! CDA_CD_LOG=${2:-/dev/null} "$build/bin/cda-timed-run" "$timing" "${cmd[@]}" >/dev/null 2>"$errors"; then
    echo "bench: ${label[${1%@before}]} ($1) failed:" >&2
    cat "$errors" >&2
    exit 1
  fi
}

# The output holds the track's first $sectors sectors exactly (after the WAV header).
check() {
  local skip=0 bytes=$((sectors * 2352))
  [ "$1" = wav_disk ] && skip=44
  if [ "$(stat -c %s "$out")" -ne $((skip + bytes)) ] || ! cmp -s -i "$skip:0" -n "$bytes" "$out" "$base.pcm"; then
    echo "bench: $1 did not read the track's bytes (output $(stat -c %s "$out") bytes)" >&2
    exit 1
  fi
}

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

run rip_disk
sectors=$(($(stat -c %s "$out") / 2352))
declare -A reads
for t in "${image_tools[@]}" "${drive_tools[@]}"; do
  run "$t" "$log"
  check "$t"
  reads[$t]=$(grep -cE ' (packet|sg_io)=READ_CD | ioctl=CDROMREADAUDIO ' "$log" 2>/dev/null || true)
  : >"$work/runs-$t.txt"
done
timed_runs() {
  local count=$1; shift
  for ((r = 0; r < count; r++)); do
    for t in "$@"; do
      run "$t"
      cat "$timing" >>"$work/runs-$t.txt"
    done
  done
}
timed_runs "$runs" "${image_tools[@]}"
timed_runs "$drive_runs" "${drive_tools[@]}"
rm -f "$disk/out" "$tmpfs/out"

declare -A wall best cpu user sys rss
for t in "${image_tools[@]}" "${drive_tools[@]}"; do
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
     "$((sectors * 2352)) bytes) of track 1 of $(basename "$cue"), to a file; median of $runs runs" \
     "($drive_runs on the drive)"
echo "   $(cd-paranoia --version 2>&1 | head -n 1); $(ffmpeg -hide_banner -version | head -n 1 | cut -d' ' -f1-3)"
[ -z "$before" ] || echo "   @before: the cda-play of $before"
printf '%-40s %8s %8s %8s %8s %8s %10s %7s\n' tool "wall s" "best s" "CPU s" "user s" "sys s" "max RSS" reads
for t in "${image_tools[@]}" "${drive_tools[@]}"; do
  name="${label[${t%@before}]}"
  [ "$t" = "${t%@before}" ] || name="$name @before"
  awk -v name="$name" -v w="${wall[$t]}" -v b="${best[$t]}" -v c="${cpu[$t]}" -v u="${user[$t]}" -v s="${sys[$t]}" \
      -v m="${rss[$t]}" -v n="${reads[$t]}" 'BEGIN {
    printf "%-40s %8.3f %8.3f %8.3f %8.3f %8.3f %6.1f MiB %7s\n", name, w, b, c, u, s, m / 1024, (n > 0 ? n : "-")
  }'
done
echo "(medians but best s, the shortest run; reads: the drive's read commands in one run)"

# "NAME TOOL LIMIT_TOOL GOAL": wall of TOOL over wall of LIMIT_TOOL, beside the goal.
echo
echo "== ratios: median wall time over that of what bounds the path (reads: the drive's read commands)"
printf '%-44s %8s %8s %8s\n' path now before goal
ratio() {
  local name=$1 tool=$2 limit=$3 goal=$4 then="-"
  local now
  now=$(awk -v a="${wall[$tool]}" -v b="${wall[$limit]}" 'BEGIN {printf "%.2f", a / b}')
  if [ -n "$before" ]; then
    # Over the limit of the same run: the earlier cda-play's own .cue where that is the limit.
    local then_limit=$limit
    [ -z "${wall[$limit@before]:-}" ] || then_limit=$limit@before
    then=$(awk -v a="${wall[$tool@before]}" -v b="${wall[$then_limit]}" 'BEGIN {printf "%.2f", a / b}')
  fi
  printf '%-44s %8s %8s %8s\n' "$name" "$now" "$then" "$goal"
}
ratio "rip / dd bs=1M, tmpfs" rip_tmpfs dd_tmpfs "<= 1.10"
ratio "rip / dd bs=1M, disk" rip_disk dd_disk "<= 1.10"
ratio "rip / cd-paranoia -Z" rip_disk paranoia_off "<= 0.60"
ratio ".nrg / .cue" nrg_disk rip_disk "<= 1.05"
ratio "big-endian .toc / .cue" toc_disk rip_disk "<= 1.05"
ratio "drive 1 ms: rip / cd-paranoia -Z" drive_rip drive_paranoia "<= 0.60"
then="-"
[ -z "$before" ] ||
  then=$(awk -v a="${cpu[drive_rip@before]}" -v b="${cpu[drive_paranoia]}" 'BEGIN {printf "%.2f", a / b}')
awk -v a="${cpu[drive_rip]}" -v b="${cpu[drive_paranoia]}" -v t="$then" \
  'BEGIN {printf "%-44s %8.2f %8s %8s\n", "drive 1 ms: rip CPU / cd-paranoia -Z CPU", a / b, t, "<= 1.00"}'
if [ -n "$before" ]; then
  awk -v a="${reads[drive_rip]}" -v b="${reads[drive_rip@before]}" \
    'BEGIN {printf "%-44s %8.3f %8s %8s\n", "drive reads: rip now / rip before", a / b, "1", "-"}'
fi
awk -v a="${reads[drive_rip]}" -v b="${reads[drive_paranoia]}" \
  'BEGIN {printf "%-44s %8.3f %8s %8s\n", "drive reads: rip / cd-paranoia -Z", a / b, "-", "-"}'

# Every command a rip sends the drive (reads, status checks, the table of contents), from
# the log of one run, against the module's packets (4 sectors each).
commands() { grep -cvE 'ioctl=(SCSI_IOCTL_GET_IDLUN|SCSI_IOCTL_GET_BUS_NUMBER|CDROM_GET_CAPABILITY|DVD_READ_STRUCT) ' "$1" || true; }
echo
echo "== commands to the drive in one rip (every kind, from the drive's log; 1 ms each)"
printf '%-44s %8s %8s %10s %8s\n' tool commands reads "per packet" goal
for t in "${drive_tools[@]}"; do
  run "$t" "$log"
  n=$(commands "$log")
  kinds=$(sed -E 's/^pid=[0-9]+ ((ioctl|packet|sg_io)=[A-Z_0-9x]+).*/\1/' "$log" | sort | uniq -c | sort -rn |
          awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2}')
  goal="-"
  [ "${t%@before}" = drive_rip ] && goal="<= 0.125"
  name="${label[${t%@before}]}"
  [ "$t" = "${t%@before}" ] || name="$name @before"
  awk -v name="$name" -v n="$n" -v r="${reads[$t]}" -v p=$(((sectors + 3) / 4)) -v g="$goal" \
    'BEGIN {printf "%-44s %8d %8d %10.3f %8s\n", name, n, r, n / p, g}'
  echo "   $kinds"
done

# Time to the first byte through a pipe: the reader stamps the time it gets one, then
# stops reading, and the writer ends on its next write.
first_byte() {
  local start stamp=$work/first-byte.txt
  start=$(date +%s%N)
  "$@" 2>/dev/null | { head -c 1 >/dev/null; date +%s%N >"$stamp"; } || true
  echo $((($(cat "$stamp") - start) / 1000))
}
first_byte_median() {
  local n=$1; shift
  for ((r = 0; r < n; r++)); do first_byte "$@"; done | median
}
play_trees=(now)
[ -z "$before" ] || play_trees+=(before)
echo
echo "== first byte through a pipe (median of $runs, microseconds)"
printf '%-44s %10s %8s %10s\n' path "first µs" ratio goal
cat_us=$(first_byte_median "$runs" cat "$base.bin")
printf '%-44s %10d %8s %10s\n' "cat IMAGE.bin | …" "$cat_us" "" ""
for tree in "${play_trees[@]}"; do
  bin=$build/bin/cda-play
  [ "$tree" = now ] || bin=$before/bin/cda-play
  us=$(first_byte_median "$runs" "$bin" --drive "D=$cue" --raw - 'D:\Track01.cda')
  awk -v n="cda-play --raw - (image), $tree" -v u="$us" -v c="$cat_us" \
    'BEGIN {printf "%-44s %10d %8.2f %10s\n", n, u, u / c, "<= 1.20"}'
  us=$(first_byte_median "$drive_runs" "$here/with-cd-drive" "$cue" --delay-ms 20 -- \
         bash -c 'exec "$0" --drive "D=$CDA_CD_DEVICE" --raw - "D:\Track01.cda"' "$bin")
  # Over 20 ms, the cost of one request: the start-up's commands (table, text, probe) included.
  awk -v n="cda-play --raw - (drive 20 ms), $tree" -v u="$us" \
    'BEGIN {printf "%-44s %10d %8.1f %10s\n", n, u, u / 20000, "<= 3 requests"}'
done
echo "(drive: the ratio is in requests of 20 ms, from the program's start)"

# --list against the readers of a table of contents on the same image.
echo
echo "== --list beside cd-info on the image (median of $runs, seconds)"
printf '%-44s %8s %8s %8s\n' tool "wall s" ratio goal
list_time() {
  for ((r = 0; r < runs; r++)); do
    "$build/bin/cda-timed-run" "$timing" "$@" >/dev/null 2>&1 || { echo "bench: $* failed" >&2; exit 1; }
    awk '{print $1}' "$timing"
  done | median
}
info_s=$(list_time cd-info --no-header --no-cddb --cue-file "$cue")
printf '%-44s %8.4f %8s %8s\n' "cd-info --cue-file" "$info_s" "" ""
for tree in "${play_trees[@]}"; do
  bin=$build/bin/cda-play
  [ "$tree" = now ] || bin=$before/bin/cda-play
  s=$(list_time "$bin" --drive "D=$cue" --list D:)
  awk -v n="cda-play --list, $tree" -v a="$s" -v b="$info_s" 'BEGIN {printf "%-44s %8.4f %8.2f %8s\n", n, a, a / b, "<= 1.50"}'
done

echo
"$here/bench-verify.sh" "$build"

echo
"$here/bench-sound.sh" "$build"

#!/usr/bin/env bash
# Where cda-play's time goes when it copies a track of the benchmark image to a file
# (scripts/bench-image.sh): the system calls it makes beside cd-paranoia's (strace, when
# installed), the alignment of the buffers the kernel copies the image into, and the
# instructions of each layer (valgrind's callgrind).
# Usage: scripts/bench-profile.sh BUILD_DIR [MINUTES]
set -euo pipefail
build=${1:?usage: scripts/bench-profile.sh BUILD_DIR [MINUTES]}
here=$(cd "$(dirname "$0")" && pwd)
cue=$("$here/bench-image.sh" "$build" "${2:-10}")
work=$(dirname "$cue")
out="$work/profile.raw"
play=("$build/bin/cda-play" --drive "D=$cue" --raw "$out" 'D:\Track01.cda')
rm -f "$out"
"${play[@]}" 2>/dev/null
sectors=$(($(stat -c %s "$out") / 2352))  # cd-paranoia reads as many
paranoia=(cd-paranoia -q -d "$cue" -Z -r "1[.0]-1[.$((sectors - 1))]" "$out")

if command -v strace >/dev/null; then
  for name in cda-play cd-paranoia; do
    if [ "$name" = cda-play ]; then cmd=("${play[@]}"); else cmd=("${paranoia[@]}"); fi
    rm -f "$out"
    strace -f -c -o "$work/strace-$name.txt" "${cmd[@]}" >/dev/null 2>&1
    echo "== $name: system calls"
    grep -E ' (read|write|lseek|pread64|rename)$' "$work/strace-$name.txt" |
      awk '{printf "  %-8s %8d calls %10.3f s\n", $NF, $4, $2}'
    # The reads of the image: the buffer each goes to (its address modulo 64) and its size.
    rm -f "$out"
    strace -e trace=read -e raw=read -o "$work/reads-$name.txt" "${cmd[@]}" >/dev/null 2>&1
    sed -nE 's/^read\(0x[0-9a-f]+, 0x([0-9a-f]+), 0x([0-9a-f]+)\).*/\1 \2/p' "$work/reads-$name.txt" |
      while read -r address size; do
        [ $((16#$size)) -gt 4096 ] && echo "$((16#$size)) bytes into a buffer at $((16#${address: -2} % 64)) mod 64"
      done | sort | uniq -c | sort -rn | head -n 2 | sed 's/^ */  reads: /'
  done
else
  echo "(no strace: system calls not counted)"
fi

rm -f "$out"
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "${play[@]}" >/dev/null 2>&1
rm -f "$out"
echo "== cda-play: instructions by function, inclusive (callgrind; rep movsb counts once a byte)"
callgrind_annotate --inclusive=yes "$work/callgrind.out" 2>/dev/null |
  grep -E 'PROGRAM TOTALS|av_read_packet|cda_read_packet|cda_track_reader::read|device_io_control|read_raw|cdio_read_audio_sectors|_IO_file_xsgetn|av_new_packet|av_free_packet|output_file::write|iofwrite.c:fwrite' |
  sed -E 's/ \[[^]]*\]$//; s/\(([^()]|\([^()]*\))*\)$//' | cut -c1-120

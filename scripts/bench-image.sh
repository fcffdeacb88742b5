#!/usr/bin/env bash
# Makes the disc image the benchmarks read, once per build tree, and prints its cue sheet.
# Usage: scripts/bench-image.sh BUILD_DIR [MINUTES]   (default 10)
# One audio track of MINUTES: a 440 Hz tone under pink noise, from ffmpeg's sources, written
# by cda-mkdisc as BUILD_DIR/bench-work/discNm.{cue,bin,nrg}, and the PCM beside them (.pcm).
# The same disc as a cdrdao table of big-endian samples: discNm-be.toc over discNm.be.
set -euo pipefail
build=${1:?usage: scripts/bench-image.sh BUILD_DIR [MINUTES]}
minutes=${2:-10}
mkdisc="$build/bin/cda-mkdisc"
[ -x "$mkdisc" ] || { echo "bench-image: no $mkdisc; build the tree first" >&2; exit 1; }

work="$build/bench-work"
base="$work/disc${minutes}m"
mkdir -p "$work"
if [ ! -s "$base.cue" ] || [ ! -s "$base.bin" ] || [ ! -s "$base.nrg" ] || [ ! -s "$base.be" ] ||
   [ "$mkdisc" -nt "$base.bin" ]; then
  # Not a pure tone: that repeats every 2,205 samples, and cd-paranoia with its checks on
  # returned other bytes than the disc's from it (release 10.2), its overlaps matching
  # more than one place.
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$((minutes * 60))" \
    -f lavfi -i "anoisesrc=duration=$((minutes * 60)):color=pink:sample_rate=44100:amplitude=0.05:seed=7" \
    -filter_complex "amix=inputs=2:normalize=0,aformat=sample_fmts=s16:channel_layouts=stereo" \
    -f s16le "$base.pcm"
  "$mkdisc" --nrg "$base" "pcm:$base.pcm" >/dev/null
  dd if="$base.bin" of="$base.be" conv=swab bs=1M status=none
  printf 'CD_DA\nTRACK AUDIO\nFILE "%s" 0\n' "$(basename "$base.be")" >"$base-be.toc"
  # Each file written again in writes of 1 MiB: the pages of a file in the page cache keep
  # the sizes of the writes that made it, and reading one made in small writes took twice as
  # long, which would show as a difference of the formats.
  for f in "$base.bin" "$base.nrg" "$base.be"; do
    dd if="$f" of="$f.new" bs=1M status=none
    mv -f "$f.new" "$f"
  done
fi
# The runs time the page cache, not the disk: written out first, so that no writeback of it
# runs meanwhile, then read once (it may have left the cache since an earlier run).
sync "$base.bin" "$base.nrg" "$base.be"
cat "$base.bin" "$base.nrg" "$base.be" >/dev/null
echo "$base.cue"

#!/usr/bin/env bash
# Writes a DTS bitstream (16-bit big-endian words, as ffmpeg's encoder writes it) of a
# two-tone stereo signal at 44,100 Hz, at the bit rate of CD audio so that it fills a track
# exactly as a DTS-CD does: 1,792-byte frames, which make 2,048 bytes in 14-bit words.
# Usage: scripts/make-dts.sh OUT.dts [SECONDS]
set -euo pipefail
out=$1
seconds=${2:-10}
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=${seconds}" \
  -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=${seconds}" \
  -filter_complex "[0:a][1:a]amerge=inputs=2[a]" -map "[a]" \
  -c:a dca -strict -2 -b:a 1234800 -f dts "$out"

#!/usr/bin/env bash
# Writes the disc images of the end-to-end tests into DIR: disc.cue/.bin with a PCM tone,
# generated tracks of lengths around the end guard and a DTS-CD track; and notes.txt, a
# file no input format claims.
# Usage: make_images.sh DIR CDA_MKDISC MAKE_DTS_SH
set -euo pipefail
dir=$1 mkdisc=$2 make_dts=$3
mkdir -p "$dir"
cd "$dir"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=6" \
  -ac 2 -ar 44100 -f s16le tone.raw
"$make_dts" tone.dts 6
"$mkdisc" disc pcm:tone.raw pattern:1000 pattern:300 pattern:301 pattern:302 pattern:303 dts14le:tone.dts
printf 'These are notes, not a track.\n' > notes.txt

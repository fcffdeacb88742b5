#!/usr/bin/env bash
# Writes the disc images of the end-to-end tests into DIR: disc.cue/.bin with a PCM tone,
# generated tracks of lengths around the end guard and a DTS-CD track; notes.txt, a file
# no input format claims; Track01.cda and tone.wav, files that are no track of a drive.
# Usage: make_images.sh DIR CDA_MKDISC MAKE_DTS_SH
set -euo pipefail
dir=$1 mkdisc=$2 make_dts=$3
mkdir -p "$dir"
cd "$dir"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=6" \
  -ac 2 -ar 44100 -f s16le tone.raw
"$make_dts" tone.dts 6
"$mkdisc" disc pcm:tone.raw pattern:1000 pattern:300 pattern:301 pattern:302 pattern:303 dts14le:tone.dts
# The DTS stream with 4 KiB of it cleared mid-track: at least one frame lost its sync word.
cp tone.dts damaged.dts
dd if=/dev/zero of=damaged.dts bs=4096 seek=50 count=1 conv=notrunc status=none
"$mkdisc" damaged-dts dts14le:damaged.dts >/dev/null
printf 'These are notes, not a track.\n' > notes.txt
# What is no track of a mounted drive: a track file's 44 bytes copied to an ordinary
# disk, and an ordinary WAV file.
printf 'RIFF\044\0\0\0CDDAfmt \030\0\0\0\001\0\001\0\0\0\0\0\0\0\0\0\302\001\0\0\0\002\0\0\0\006\0\0' > Track01.cda
ffmpeg -hide_banner -loglevel error -y -f s16le -ac 2 -ar 44100 -i tone.raw tone.wav

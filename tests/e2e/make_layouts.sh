#!/usr/bin/env bash
# Writes the sources of the image-layout tests into DIR, with Debian's ffmpeg and cda-mkdisc:
# a.pcm, 10 s (750 sectors), and b.pcm, 5.01 s (220,941 frames: not whole sectors), as raw
# little-endian CD samples; the same audio as big-endian raw (.be), WAVE, FLAC and AIFF; WAVE
# files of the kinds no CD holds; nrg.nrg, a Nero image of both; and texted.nrg, the same with
# CD-Text, beside texted.cue, the sheet of the same disc.
# Usage: make_layouts.sh DIR CDA_MKDISC
set -euo pipefail
dir=$1 mkdisc=$2
mkdir -p "$dir"
cd "$dir"
tone() {  # NAME FREQUENCY SECONDS FORMAT-OPTIONS...
  local name=$1 frequency=$2 seconds=$3
  shift 3
  ffmpeg -hide_banner -nostdin -loglevel error -y \
    -f lavfi -i "sine=frequency=$frequency:sample_rate=44100:duration=$seconds" \
    -f lavfi -i "sine=frequency=$((frequency * 3 / 2)):sample_rate=44100:duration=$seconds" \
    -filter_complex "[0:a][1:a]join=inputs=2:channel_layout=stereo" "$@" "$name"
}
for s in a:440:10 b:550:5.01; do
  IFS=: read -r name frequency seconds <<<"$s"
  tone "$name.pcm" "$frequency" "$seconds" -f s16le
  tone "$name.be" "$frequency" "$seconds" -f s16be
  tone "$name.wav" "$frequency" "$seconds" -c:a pcm_s16le
  tone "$name.flac" "$frequency" "$seconds" -c:a flac -sample_fmt s16
  tone "$name.aiff" "$frequency" "$seconds" -c:a pcm_s16be
done
cp a.pcm a.bin
tone a24.wav 440 5 -c:a pcm_s24le
tone a48k.flac 440 5 -c:a flac -sample_fmt s16 -ar 48000
tone mono.wav 440 5 -c:a pcm_s16le -ac 1
# A sheet whose FILE is not the file named like it.
cp a.pcm "My Album (2001).bin"
cp b.pcm "My Album.bin"
"$mkdisc" --nrg nrg pcm:a.pcm pcm:b.pcm >/dev/null
"$mkdisc" --nrg --text "0:title=Chansons d'été" --text "0:performer=Zoë Ensemble" \
  --text 0:genre=Chanson --text 0:catalog=0123456789012 --text 0:message=Enjoy \
  --text 1:title=Première --text 1:performer=Zoë --text 1:isrc=FRZ032500001 \
  --text 1:message=Once --text "2:title=Deuxième, a title longer than a pack" \
  --text 2:isrc=FRZ032500002 --text 2:songwriter=Satie texted pcm:a.pcm pcm:b.pcm >/dev/null

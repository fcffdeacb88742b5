#!/usr/bin/env bash
# Makes a demo disc in BUILD_DIR/demo (track 1 a PCM tone, track 2 a DTS-CD track of
# 14-bit little-endian words) and plays both tracks through the module with cda-play, as
# the host would: first what the module finds on each, then the decoded audio as WAV.
# Usage: scripts/demo.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: scripts/demo.sh BUILD_DIR" >&2
  exit 2
fi
scripts=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
bin=$build/bin
demo=$build/demo
seconds=12

for f in cda-play cda-mkdisc cda.plg; do
  if [ ! -e "$bin/$f" ]; then
    echo "demo: $bin/$f is missing: build the project first (make build)" >&2
    exit 1
  fi
done
command -v ffmpeg >/dev/null || { echo "demo: ffmpeg is needed (scripts/install-deps.sh core)" >&2; exit 1; }

mkdir -p "$demo"
echo "== Making the demo disc in $demo"
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=$seconds" \
  -f lavfi -i "sine=frequency=495:sample_rate=44100:duration=$seconds" \
  -filter_complex "[0:a][1:a]amerge=inputs=2[a]" -map "[a]" \
  -ac 2 -ar 44100 -f s16le "$demo/track01.pcm"
"$scripts/make-dts.sh" "$demo/track02.dts" "$seconds"
"$bin/cda-mkdisc" --text "0:title=Demo Disc" --text "0:performer=Test Tones" \
  --text "1:title=A Fifth, in PCM" --text "2:title=A Fifth, in DTS" \
  "$demo/demo" "pcm:$demo/track01.pcm" "dts14le:$demo/track02.dts"

play() {
  "$bin/cda-play" --drive "D=$demo/demo.cue" "$@"
}

for n in 01 02; do
  track="D:\\Track$n.cda"
  echo
  echo "== $track: what the module found"
  play --info "$track" | sed 's/^/   /'
  echo "== $track: playing into $demo/track$n.wav"
  play --out "$demo/track$n.wav" "$track"
done

# Paths as a shell takes them back, so that a line pastes as it is printed.
q() { printf '%q' "$1"; }
echo
echo "== Done. The module stops 290 sectors (3.9 s) short of each track's end, as it always has."
echo "   Disc image:  $(q "$demo/demo.cue"), $(q "$demo/demo.bin") and its CD-Text, $(q "$demo/demo.cdt")"
echo "   Track 1 (PCM, 330/495 Hz tone):   $(q "$demo/track01.wav")"
echo "   Track 2 (DTS-CD, 440/660 Hz tone): $(q "$demo/track02.wav")"
echo "   Try:  $(q "$bin/cda-play") --drive D=$(q "$demo/demo.cue") --list D:"
echo "   Play a demo track to the speakers (ALSA's default PCM; space pauses, q quits):"
echo "         $(q "$bin/cda-play") --drive D=$(q "$demo/demo.cue") 'D:\Track01.cda'"

#!/usr/bin/env bash
# A whole rip under valgrind's memcheck: a disc of a PCM track and a DTS-CD track made
# with cda-mkdisc in a temporary folder, each played by cda-play to a raw file and a WAV
# file at once, after an --info look, and decoded once more from a seek. Fails on invalid accesses, uses of undefined values
# and definite or indirect leaks; blocks libdca, libcdio or the loader keep reachable are
# not errors. Exit status 77 when valgrind or ffmpeg is missing (CTest: skipped).
# Usage: scripts/valgrind-rip.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: scripts/valgrind-rip.sh BUILD_DIR" >&2
  exit 2
fi
scripts=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd)/bin
for tool in valgrind ffmpeg; do
  command -v "$tool" >/dev/null || { echo "valgrind-rip: $tool is not installed: skipped" >&2; exit 77; }
done
for f in cda-play cda-mkdisc cda.plg; do
  [ -e "$bin/$f" ] || { echo "valgrind-rip: $bin/$f is missing: build the project first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/cda-valgrind.XXXXXX")
trap 'rm -rf "$work"' EXIT
seconds=12  # 8 s of it are delivered: the reader stops 290 sectors short of the end

ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" \
  -ac 2 -ar 44100 -f s16le "$work/tone.pcm"
"$scripts/make-dts.sh" "$work/tone.dts" "$seconds"
"$bin/cda-mkdisc" "$work/disc" "pcm:$work/tone.pcm" "dts14le:$work/tone.dts" >/dev/null

memcheck() {
  valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --show-leak-kinds=definite,indirect "$@"
}

status=0
for track in 01 02; do
  path="D:\\Track$track.cda"
  echo "== $path"
  for run in info rip seek; do
    case $run in
      info) args=(--info "$path") ;;
      rip) args=(--raw "$work/track$track.raw" --out "$work/track$track.wav" "$path") ;;
      seek) args=(--seek 3 --out "$work/seek$track.wav" "$path") ;;
    esac
    if ! memcheck "$bin/cda-play" --drive "D=$work/disc.cue" "${args[@]}"; then
      echo "valgrind-rip: cda-play ${args[*]} failed under memcheck" >&2
      status=1
    fi
  done
  for f in "$work/track$track.raw" "$work/track$track.wav" "$work/seek$track.wav"; do
    [ -s "$f" ] || { echo "valgrind-rip: $f was not written" >&2; status=1; }
  done
done
exit $status

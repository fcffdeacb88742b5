#!/usr/bin/env bash
# cda-play through the real libasound with no sound card: ALSA's `default` PCM redefined in
# a scratch HOME's asoundrc as a `file` PCM over `null`, which writes what it is given.
# What it receives begins with the bytes --raw writes for a PCM track and with the
# decoder's output (--out's samples) for a DTS track; a PCM that does not exist is a
# one-line reason and exit 1.
# Usage: alsa_file_test.sh CDA_PLAY IMAGES_DIR SCRATCH
set -uo pipefail
play=$1 images=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
export HOME=$scratch
cat > "$scratch/.asoundrc" <<CONF
pcm.!default {
  type file
  slave.pcm "null"
  file "$scratch/heard.raw"
  format "raw"
}
CONF
disc=(--drive "D=$images/disc.cue")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Whether heard.raw begins with the whole of $1, padding after it allowed.
begins_with() {
  local expected=$1 size
  size=$(stat -c %s "$expected")
  [ "$size" -gt 0 ] || { fail "$2: the reference is empty"; return; }
  [ "$(stat -c %s "$scratch/heard.raw")" -ge "$size" ] || { fail "$2: the device got less than the track"; return; }
  cmp -n "$size" "$expected" "$scratch/heard.raw" >/dev/null || fail "$2: the device got other bytes"
}

for track in 1 7; do
  name="D:\\Track0$track.cda"
  rm -f "$scratch/heard.raw"
  status=0
  "$play" "${disc[@]}" "$name" 2>"$scratch/err.txt" || status=$?
  if [ "$status" != 0 ]; then
    fail "track $track: exit $status ($(cat "$scratch/err.txt"))"
    continue
  fi
  if [ "$track" = 1 ]; then
    "$play" "${disc[@]}" --raw "$scratch/want.raw" "$name" 2>/dev/null || fail "track 1: --raw failed"
  else
    "$play" "${disc[@]}" --out "$scratch/want.wav" "$name" 2>/dev/null || fail "track 7: --out failed"
    tail -c +45 "$scratch/want.wav" > "$scratch/want.raw"  # past the 44-byte header
  fi
  begins_with "$scratch/want.raw" "track $track"
  grep -q '^played ' "$scratch/err.txt" || fail "track $track: no summary line"
done

# --null decodes and plays nothing.
rm -f "$scratch/heard.raw"
"$play" "${disc[@]}" --null 'D:\Track01.cda' 2>/dev/null || fail "--null: exit $?"
[ ! -s "$scratch/heard.raw" ] || fail "--null played to the device"

# A PCM that does not exist: one line, exit 1.
"$play" "${disc[@]}" --device cdatest-nosuch 'D:\Track01.cda' 2>"$scratch/err.txt"
rc=$?
[ "$rc" = 1 ] || fail "a missing PCM: exit $rc, not 1"
[ "$(wc -l < "$scratch/err.txt")" = 1 ] || fail "a missing PCM: not one line: $(cat "$scratch/err.txt")"
grep -q "^cda-play: cannot play: ALSA: cannot open 'cdatest-nosuch': .*; write a file with --out FILE.wav$" \
  "$scratch/err.txt" || fail "a missing PCM: $(cat "$scratch/err.txt")"

[ "$failures" = 0 ] && echo "all passed"
exit $((failures > 0))

#!/usr/bin/env bash
# The Wine tests: the Windows cda-play.exe loads the shipped cda.plg, and a disc image
# mounted as D: serves its device calls (cda-play points them at the image).
#   wine-test.sh prefix              a new Wine prefix (and cda-play.exe starts in it)
#   wine-test.sh disc                the disc image
#   wine-test.sh rip TRACK [SECONDS] --raw of track TRACK, from SECONDS in, equals the
#                                    image's sectors up to where the module stops reading
#   wine-test.sh info TRACK CODEC    --info of track TRACK names the decoder CODEC
#   wine-test.sh refuse-wave         a cue sheet of WAVE files is refused with the reason
#   wine-test.sh list TRACK CODEC    --list of the disc gives track TRACK the codec CODEC
#   wine-test.sh stdout TRACK        --raw - of track TRACK writes the rip to standard output
#   wine-test.sh wav TRACK SECONDS   --out of track TRACK decodes to a WAV file of at least
#                                    SECONDS of stereo audio at 44,100 Hz
#   wine-test.sh big-file GIB        a file of GIB GiB and 1,700 sectors: a cdrdao table's
#                                    track at its end rips as those sectors, and a cue
#                                    sheet of the whole file is longer than a disc
# The environment gives the places: CDA_WINE_RUN (scripts/wine-run.sh), CDA_WINE_PREFIX,
# CDA_PLAY_EXE, CDA_WINE_WORK (the disc image and outputs), and for `disc` CDA_MKDISC
# and CDA_MAKE_DTS (scripts/make-dts.sh), and CDA_DELIVERED_SECTORS (how much of a track a
# rip gets).
set -euo pipefail

SECTOR_BYTES=2352
SECTORS_PER_SECOND=75

disc_dir=$CDA_WINE_WORK/disc
out_dir=$CDA_WINE_WORK/out  # what a failed rip leaves for a look, cleared with the disc
cue=$disc_dir/disc.cue
bin=$disc_dir/disc.bin

die() { echo "wine-test: $*" >&2; exit 1; }

play() { "$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_PLAY_EXE" --drive "D=$cue" "$@"; }

# track_bounds N: "START LENGTH" of track N of the disc.
source "$(dirname "$0")/../support/track-bounds.sh"

case "${1:-}" in
prefix)
  rm -rf "$CDA_WINE_PREFIX" "$CDA_WINE_PREFIX.lock" "$CDA_WINE_PREFIX.log"
  "$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_PLAY_EXE" --help >/dev/null
  ;;
disc)
  rm -rf "$disc_dir" "$out_dir"
  mkdir -p "$disc_dir" "$out_dir"
  cd "$disc_dir"
  "$CDA_MAKE_DTS" tone.dts 10
  # A 10-second track, a DTS-CD track, and two short ones on either side of a read more:
  # 302 sectors are read up to sector 12, 303 up to sector 16.
  "$CDA_MKDISC" disc pattern:750 dts14le:tone.dts pattern:302 pattern:303 >/dev/null
  ;;
rip)
  track=$2 seconds=${3:-0}
  read -r start length < <(track_bounds "$track") || die "the disc has no track $track"
  first=$((start + seconds * SECTORS_PER_SECOND))
  sectors=$("$CDA_DELIVERED_SECTORS" "$length" $((seconds * SECTORS_PER_SECOND)))
  [ "$sectors" -gt 0 ] || die "track $track is too short to read anything from ${seconds} s"
  out=$(mktemp -d "$out_dir/rip-$track-$seconds.XXXXXX")
  dd if="$bin" of="$out/expected.raw" bs="$SECTOR_BYTES" skip="$first" count="$sectors" status=none
  args=(--raw "$out/track.raw")
  [ "$seconds" = 0 ] || args=(--seek "$seconds" "${args[@]}")
  play "${args[@]}" "D:\\Track$(printf %02d "$track").cda"
  cmp "$out/expected.raw" "$out/track.raw" ||
    die "track $track from ${seconds} s: not the image's sectors $first to $((first + sectors - 1))"
  rm -rf "$out"
  ;;
info)
  track=$2 codec=$3
  info=$(play --info "D:\\Track$(printf %02d "$track").cda" | tr -d '\r')
  printf '%s\n' "$info"
  grep -qx "format: CDA" <<<"$info" || die "track $track: not opened by the CDA format"
  grep -qx "codec: $codec" <<<"$info" || die "track $track: not labelled $codec"
  ;;
refuse-wave)
  # This build has no libsndfile: a sheet of WAVE files is refused with the reason.
  out=$(mktemp -d "$out_dir/refuse.XXXXXX")
  printf 'FILE "disc.wav" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n' > "$out/wave.cue"
  # The file is there: one that is not is refused as missing.
  printf 'RIFF' > "$out/disc.wav"
  status=0
  err=$("$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_PLAY_EXE" --drive "D=$out/wave.cue" --info 'D:\Track01.cda' 2>&1 >/dev/null) ||
    status=$?
  [ "$status" = 1 ] || die "a sheet of WAVE files: exit $status, not 1"
  grep -q "WAVE, AIFF and FLAC files are not read by this build" <<<"$err" || die "a sheet of WAVE files: '$err'"
  rm -rf "$out"
  ;;
list)
  track=$2 codec=$3
  list=$(play --list D: | tr -d '\r')
  printf '%s\n' "$list"
  read -r start length < <(track_bounds "$track") || die "the disc has no track $track"
  grep -q "^ *$track  *$start  .*  $length  audio  [^ ]*  *$codec\$" <<<"$list" || die "track $track: not listed as $codec"
  ;;
stdout)
  track=$2
  read -r start length < <(track_bounds "$track") || die "the disc has no track $track"
  sectors=$("$CDA_DELIVERED_SECTORS" "$length")
  out=$(mktemp -d "$out_dir/stdout-$track.XXXXXX")
  dd if="$bin" of="$out/expected.raw" bs="$SECTOR_BYTES" skip="$start" count="$sectors" status=none
  play --raw - "D:\\Track$(printf %02d "$track").cda" | cat >"$out/track.raw"
  cmp "$out/expected.raw" "$out/track.raw" || die "track $track on standard output: not the image's sectors"
  rm -rf "$out"
  ;;
wav)
  track=$2 seconds=$3
  out=$(mktemp -d "$out_dir/wav-$track.XXXXXX")
  play --out "$out/track.wav" "D:\\Track$(printf %02d "$track").cda"
  # The canonical header cda-play writes: 2 channels at 0x16, the rate at 0x18, the data's
  # bytes at 0x28.
  field() { od -An -tu"$1" -j"$2" -N"$1" "$out/track.wav" | tr -d ' '; }
  channels=$(field 2 22) rate=$(field 4 24) data=$(field 4 40)
  [ "$channels" = 2 ] && [ "$rate" = 44100 ] || die "track $track: $channels channels at $rate Hz"
  [ "$data" -ge $((seconds * 44100 * 4)) ] || die "track $track: $data bytes of audio, less than ${seconds} s"
  rm -rf "$out"
  ;;
big-file)
  # Sparse: the first GiBs hold nothing, the last 1,700 sectors the disc's first.
  gib=$2 sectors=1700
  out=$(mktemp -d "$out_dir/big-$gib.XXXXXX")
  offset=$((gib * 1024 * 1024 * 1024))
  dd if="$bin" of="$out/expected.raw" bs="$SECTOR_BYTES" count="$sectors" status=none
  truncate -s "$offset" "$out/big.bin"
  cat "$out/expected.raw" >>"$out/big.bin"
  printf 'CD_DA\nTRACK AUDIO\nFILE "big.bin" SWAP #%s 0\n' "$offset" >"$out/big.toc"
  printf 'FILE "big.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n' >"$out/big.cue"
  delivered=$("$CDA_DELIVERED_SECTORS" "$sectors")
  head -c $((delivered * SECTOR_BYTES)) "$out/expected.raw" >"$out/delivered.raw"
  "$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_PLAY_EXE" --drive "D=$out/big.toc" --raw "$out/track.raw" 'D:\Track01.cda'
  cmp "$out/delivered.raw" "$out/track.raw" || die "a track ${gib} GiB into its file: not its sectors"
  status=0
  err=$("$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_PLAY_EXE" --drive "D=$out/big.cue" --list D: 2>&1 >/dev/null) ||
    status=$?
  [ "$status" = 1 ] && grep -q "longer than 99 minutes" <<<"$err" ||
    die "a cue sheet of a ${gib} GiB file: exit $status, '$err'"
  rm -rf "$out"
  ;;
*)
  echo "usage: $0 prefix | disc | rip TRACK [SECONDS] | info TRACK CODEC | refuse-wave | list TRACK CODEC | stdout TRACK | wav TRACK SECONDS | big-file GIB" >&2
  exit 2
  ;;
esac

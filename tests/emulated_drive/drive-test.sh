#!/usr/bin/env bash
# The module on an emulated CD-ROM drive, through the real device code of the platform:
# KIND "linux" is cda-play --drive D=DEVICE (libcdio's Linux driver), KIND "wine" the
# Windows cda-play.exe with the module's imports as shipped (Wine's kernel32 and ntdll).
#   drive-test.sh disc                     the disc images
#   drive-test.sh rip KIND TRACK [SECONDS] --raw equals the image's sectors up to the end guard
#   drive-test.sh info KIND TRACK CODEC    --info names the decoder CODEC
#   drive-test.sh bad-sector KIND          an unreadable sector mid-track
#   drive-test.sh dts-bad-sector KIND      an unreadable sector among the DTS track's first 8
#   drive-test.sh swap                     another disc put in mid-track (libcdio's driver)
#   drive-test.sh tray KIND                the tray opened mid-track (KIND mixed too: the
#                                          drive beside an image, served by the device layer)
#   drive-test.sh mixed                    Wine: the drive as D: beside an image as E:
#   drive-test.sh cd-info | cd-paranoia    libcdio's own tools on the drive, as a cross-check
#   drive-test.sh cd-info-text             cd-info on a disc with CD-Text shows the sheet's text
#   drive-test.sh text-refused             a CD-Text file the drive cannot serve stops its setup
#   drive-test.sh list-text                cda-play --list on the drive with and without CD-Text
#   drive-test.sh verify KIND              --rip-all --verify catches the sectors a drive misread
#   drive-test.sh default-drive            a bare cda-play finds the drive by libcdio's scan;
#                                          the drive's system name plays as typed
#   drive-test.sh scratch-play             sectors that stay unreadable: silence, the play on
#   drive-test.sh scratch-rip              the same in a rip: failed, or silence with
#                                          --skip-unreadable (exit status 3)
#   drive-test.sh scratch-retry            sectors that read on a later try: the rip exact
#   drive-test.sh wine-letter              cda-play.exe D: (and with no operand) reads the
#                                          system's drive D: with no --drive
#   drive-test.sh ripper-sheet             INDEX 00, PREGAP and FLAGS as the image reader reads them
# Each one asserts from the drive's log that its requests reached the drive. The
# environment gives the places (see CMakeLists.txt).
set -euo pipefail

SECTOR_BYTES=2352
SECTORS_PER_SECOND=75
READ_SECTORS=$("$CDA_DELIVERED_SECTORS" --packet)
PROBE_SECTORS=8

disc_dir=$CDA_DRIVE_WORK/disc
cue=$disc_dir/disc.cue
bin=$disc_dir/disc.bin

die() { echo "drive-test: $*" >&2; exit 1; }
# need TOOL PACKAGE: a missing tool fails the test with the package that brings it.
need() { command -v "$1" >/dev/null || die "$1 is missing: install Debian's $2 (scripts/install-deps.sh all)"; }

# A fresh directory and log for this test; the log is shown when the test fails.
start() {
  out=$CDA_DRIVE_WORK/$1
  rm -rf "$out"
  mkdir -p "$out"
  export CDA_CD_LOG=$out/requests.log
  trap 'status=$?; if [ $status != 0 ] && [ -s "$CDA_CD_LOG" ]; then
          echo "--- the drive log (last 20 requests):" >&2; tail -n 20 "$CDA_CD_LOG" >&2; fi' EXIT
}

with_drive() { "$CDA_WITH_CD_DRIVE" "$cue" "$@"; }

# cda-play of KIND on the emulated drive, with the drive options before "--".
play() {
  local kind=$1; shift
  local drive_options=()
  while [ "$1" != "--" ]; do drive_options+=("$1"); shift; done
  shift
  case "$kind" in
    linux) with_drive "${drive_options[@]}" -- bash -c 'exec "$0" --plugin "$1" --drive "D=$CDA_CD_DEVICE" "${@:2}"' \
             "$CDA_PLAY" "$CDA_PLUGIN" "$@" ;;
    wine) need wine wine
          with_drive --wine-prefix "$CDA_WINE_PREFIX" "${drive_options[@]}" -- \
            "$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_PLAY_EXE" --drive 'D=\\.\D:' "$@" ;;
    # Beside an image as E:, the device layer serves D: through the system's own calls.
    mixed) need wine wine
           with_drive --wine-prefix "$CDA_WINE_PREFIX" "${drive_options[@]}" -- \
             "$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_PLAY_EXE" --drive 'D=\\.\D:' --drive "E=$cue" "$@" ;;
    *) die "no kind $kind" ;;
  esac
}

read_after_failure() {
  local kind=$1; shift
  case "$kind" in
    linux) with_drive "$@" -- bash -c 'exec "$0" --plugin "$1" "$CDA_CD_DEVICE" "D:\\Track01.cda"' \
             "$CDA_READ_AFTER_FAILURE" "$CDA_PLUGIN" ;;
    wine) need wine wine
          with_drive --wine-prefix "$CDA_WINE_PREFIX" "$@" -- \
            "$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_READ_AFTER_FAILURE_EXE" '\\.\D:' 'D:\Track01.cda' ;;
  esac
}

# The log's lines for reads of sectors, as "LBA COUNT RESULT": CDROMREADAUDIO from Wine,
# MMC READ CD from libcdio.
reads() {
  awk '{
      lba = ""; n = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^lba=/) lba = substr($i, 5)
        if ($i ~ /^(frames|blocks)=/) { split($i, kv, "="); n = kv[2] }
      }
      if ($2 ~ /^(ioctl=CDROMREADAUDIO|packet=READ_CD|sg_io=READ_CD)$/) print lba, n, $NF
    }' "$CDA_CD_LOG"
}

expect_log() {
  grep -qE "$1" "$CDA_CD_LOG" || die "the drive was not asked: $1"
}

# track_bounds N: "START LENGTH" of track N of the disc.
source "$(dirname "$0")/../support/track-bounds.sh"

# What the sr driver's read requests look like for KIND, and what a failed one reports.
read_request() {
  case "$1" in
    linux) echo 'packet=READ_CD' ;;
    wine | mixed) echo 'ioctl=CDROMREADAUDIO' ;;
  esac
}
no_medium() { [ "$1" = linux ] && echo sense=2/3a/00 || echo ENOMEDIUM; }

# cda-play's failure on the drive: the one-line error and no output file.
expect_failure() {
  local message=$1 status=$2 stderr=$3
  [ "$status" = 1 ] || die "cda-play ended with $status, not 1"
  [ "$(tr -d '\r' <"$stderr")" = "$message" ] || die "cda-play said '$(cat "$stderr")', not '$message'"
  [ -z "$(ls -A "$out/files")" ] || die "cda-play left files: $(ls -A "$out/files")"
}

case "${1:-}" in
disc)
  need ffmpeg ffmpeg
  rm -rf "$disc_dir"
  mkdir -p "$disc_dir"
  cd "$disc_dir"
  "$CDA_MAKE_DTS" tone.dts 10
  "$CDA_MKDISC" disc pattern:750 dts14le:tone.dts pattern:302 >/dev/null
  # The same sectors as one track that starts 2 s in, after a pregap.
  ln -s disc.bin pregap.bin
  printf 'FILE "pregap.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:02:00\n' >pregap.cue
  # The same sectors with CD-Text: the packs in text.cdt (with the 4-byte header), in
  # text-packs.cdt without it, in text-nul.cdt with a NUL byte after them. Each field is
  # given for the disc (and for every track, or for none): libcdio puts a track's string
  # after an empty one on the wrong track.
  "$CDA_MKDISC" --text '0:title=Emulated Songs' --text '0:performer=The Stand-Ins' \
    --text 0:catalog=0123456789012 --text '0:genre=Test Tones' --text '0:message=Not for sale' \
    --text '1:title=Pattern One' --text '1:performer=The Stand-Ins' --text 1:isrc=ZZX012600001 \
    --text '2:title=Café in DTS' --text '2:performer=Five One' --text 2:isrc=ZZX012600002 \
    --text '3:title=Pattern Two' --text '3:performer=The Stand-Ins' --text 3:isrc=ZZX012600003 \
    text pattern:750 dts14le:tone.dts pattern:302 >/dev/null
  tail -c +5 text.cdt >text-packs.cdt
  { cat text-packs.cdt; printf '\0'; } >text-nul.cdt
  # Text for some tracks only: what libcdio's reader alone misplaces.
  "$CDA_MKDISC" --text '2:performer=Five One' --text '3:title=Pattern Two' --text 3:isrc=ZZX012600003 \
    partial pattern:750 dts14le:tone.dts pattern:302 >/dev/null
  for form in text-packs text-nul; do
    sed "s/^CDTEXTFILE .*/CDTEXTFILE \"$form.cdt\"/" text.cue >"$form.cue"
  done
  # Another disc, for a swap: one track of other bytes than the pattern's.
  head -c $((1052 * SECTOR_BYTES)) < <(yes 'another disc') >other.pcm
  "$CDA_MKDISC" other pcm:other.pcm >/dev/null
  ;;
rip)
  kind=$2 track=$3 seconds=${4:-0}
  start "rip-$kind-$track-$seconds"
  read -r begin length < <(track_bounds "$track") || die "the disc has no track $track"
  first=$((begin + seconds * SECTORS_PER_SECOND))
  sectors=$("$CDA_DELIVERED_SECTORS" "$length" $((seconds * SECTORS_PER_SECOND)))
  dd if="$bin" of="$out/expected.raw" bs="$SECTOR_BYTES" skip="$first" count="$sectors" status=none
  args=(--raw "$out/track.raw")
  [ "$seconds" = 0 ] || args=(--seek "$seconds" "${args[@]}")
  play "$kind" -- "${args[@]}" "D:\\Track$(printf %02d "$track").cda"
  cmp "$out/expected.raw" "$out/track.raw" ||
    die "track $track from ${seconds} s: not the image's sectors $first to $((first + sectors - 1))"
  packets=$(( (sectors + READ_SECTORS - 1) / READ_SECTORS ))
  [ "$(reads | head -n 1)" = "$begin $PROBE_SECTORS ok" ] || die "the probe's read did not reach the drive first"
  if [ "$kind" = wine ]; then
    # Wine's own calls: one read a packet from the seek on.
    want=$( (echo "$begin $PROBE_SECTORS ok"
             for ((s = first; s < first + sectors; s += READ_SECTORS)); do echo "$s $READ_SECTORS ok"; done) )
    [ "$(reads)" = "$want" ] || die "the drive served other reads than the module's ($(reads | wc -l) reads)"
  else
    # The device layer reads ahead: after the probe, reads one after another from the seek
    # on, all served, none past the track's end, and at most one for 8 of the module's packets.
    reads | tail -n +2 | awk -v at="$first" -v need=$((first + sectors)) -v end=$((begin + length)) '
      $1 != at || $3 != "ok" { print "drive-test: read " $0 " where one at " at " was due" > "/dev/stderr"; exit 1 }
      { at += $2 }
      END { if (at < need || at > end) { print "drive-test: the reads end at " at > "/dev/stderr"; exit 1 } }' ||
      die "the drive did not serve the track in reads one after another"
    count=$(($(reads | wc -l) - 1))
    [ $((count * 8)) -le "$packets" ] || die "$count reads for $packets packets: more than one for 8"
  fi
  expect_log "$(read_request "$kind")"
  ;;
info)
  kind=$2 track=$3 codec=$4
  start "info-$kind-$track"
  info=$(play "$kind" -- --info "D:\\Track$(printf %02d "$track").cda" | tr -d '\r')
  printf '%s\n' "$info"
  grep -qx "format: CDA" <<<"$info" || die "track $track: not opened by the CDA format"
  grep -qx "codec: $codec" <<<"$info" || die "track $track: not labelled $codec"
  read -r begin _ < <(track_bounds "$track")
  [ "$(reads | head -n 1)" = "$begin $PROBE_SECTORS ok" ] || die "the probe's read did not reach the drive"
  ;;
bad-sector)
  kind=$2
  start "bad-sector-$kind"
  mkdir "$out/files"
  # Sector 101 lies in the packet of sectors 100 to 103, the 26th of track 1.
  set +e
  play "$kind" --fail-sectors 101 -- --raw "$out/files/track.raw" 'D:\Track01.cda' 2>"$out/stderr"
  status=$?
  set -e
  expect_failure "cda-play: device failure at sector 100 (1.33 s into the track)" "$status" "$out/stderr"
  [ "$(reads | tail -n 1)" = "100 4 $([ "$kind" = wine ] && echo EIO || echo sense=3/11/00)" ] ||
    die "the failed read is not the drive's last: $(reads | tail -n 1)"
  # The same sectors are asked for again on the next read, and fail again.
  : >"$CDA_CD_LOG"
  result=$(read_after_failure "$kind" --fail-sectors 101 | tr -d '\r')
  [ "$result" = $'failed at packet 26: -1\nnext read: -1' ] || die "the module reported: $result"
  [ "$(reads | tail -n 2 | cut -d' ' -f1,2 | sort -u)" = "100 4" ] ||
    die "the read after the failure asked for other sectors: $(reads | tail -n 2)"
  [ "$(reads | tail -n 2 | cut -d' ' -f3 | grep -c ok)" = 0 ] || die "a failed sector was served"
  ;;
dts-bad-sector)
  kind=$2
  start "dts-bad-sector-$kind"
  read -r begin _ < <(track_bounds 2)
  # The probe's read fails; the next 8 sectors read, and their DTS headers name the codec.
  info=$(play "$kind" --fail-sectors $((begin + 3)) -- --info 'D:\Track02.cda' | tr -d '\r')
  printf '%s\n' "$info"
  grep -qx "codec: dca" <<<"$info" || die "the DTS track after a bad sector: not labelled dca"
  failed=$([ "$kind" = wine ] && echo EIO || echo sense=3/11/00)
  want=$(printf '%s\n' "$begin $PROBE_SECTORS $failed" "$((begin + PROBE_SECTORS)) $PROBE_SECTORS ok")
  [ "$(reads | head -n 2)" = "$want" ] || die "the probe's reads were not these: $want"
  ;;
mixed)
  # Wine: the emulated drive as the system's D: beside the same image mounted as E:. The
  # device layer then serves both, D: through Wine's own calls.
  start mixed-wine
  read -r begin length < <(track_bounds 1)
  sectors=$("$CDA_DELIVERED_SECTORS" "$length" 0)
  dd if="$bin" of="$out/expected.raw" bs="$SECTOR_BYTES" skip="$begin" count="$sectors" status=none
  for letter in D E; do
    with_drive --wine-prefix "$CDA_WINE_PREFIX" -- "$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_PLAY_EXE" \
      --drive 'D=\\.\D:' --drive "E=$cue" --raw "$out/$letter.raw" "$letter:\\Track01.cda"
    cmp "$out/expected.raw" "$out/$letter.raw" || die "track 1 of $letter: not the image's sectors"
  done
  # D: is read ahead: its reads cover the track in fewer requests than the module's.
  [ "$(reads | awk '$3 == "ok" { n += $2 } END { print n + 0 }')" -ge "$sectors" ] ||
    die "D:'s reads did not reach the drive"
  ;;
tray)
  kind=$2
  start "tray-$kind"
  mkdir "$out/files"
  # The tray opens after the drive's 5th read. Wine reads a packet at a time: the probe and
  # 4 packets are served, the 5th packet's read finds the tray open. The device layer (kinds
  # linux and mixed) reads ahead: the probe, the first packet, and 3 reads of 72 sectors from
  # sector 4 on; the drive is asked once after each read whether its disc changed, and the
  # answer after the last (from sector 148) drops what it read: the packet at 148 fails.
  failed=16 when="0.21"
  [ "$kind" = wine ] || failed=148 when="1.97"
  set +e
  play "$kind" --eject-after 5 -- --out "$out/files/track.wav" 'D:\Track01.cda' 2>"$out/stderr"
  status=$?
  set -e
  expect_failure "cda-play: the drive is not ready: no disc, or its tray is open; stopped at sector $failed ($when s into the track)" \
    "$status" "$out/stderr"
  last="$failed 4 $(no_medium "$kind")"
  [ "$kind" = wine ] || last="148 72 ok"
  [ "$(reads | tail -n 1)" = "$last" ] || die "the last read: $(reads | tail -n 1)"
  ;;
swap)
  # Another disc is put in after the drive's 4th read: the probe, the first packet and two
  # reads ahead (to sector 148). The check after the 4th read reports the change, so what
  # it read is dropped (it may be the new disc's): the bytes delivered are the old disc's,
  # up to sector 76, and the rip stops there with the reason.
  start swap-linux
  read -r begin length < <(track_bounds 1)
  set +e
  play linux --swap-after 4 "$disc_dir/other.cue" -- --raw - 'D:\Track01.cda' >"$out/delivered.raw" 2>"$out/stderr"
  status=$?
  set -e
  message="cda-play: the disc was changed; stopped at sector 76 (1.01 s into the track)"
  [ "$status" = 1 ] || die "cda-play ended with $status, not 1"
  [ "$(cat "$out/stderr")" = "$message" ] || die "cda-play said '$(cat "$out/stderr")', not '$message'"
  delivered=$(stat -c %s "$out/delivered.raw")
  [ "$delivered" = $((76 * SECTOR_BYTES)) ] || die "$delivered bytes delivered, not 76 sectors'"
  cmp -n "$delivered" "$out/delivered.raw" <(tail -c +$((begin * SECTOR_BYTES + 1)) "$bin") ||
    die "the bytes delivered are not the old disc's"
  [ "$(reads | tail -n 1)" = "76 72 ok" ] || die "the last read: $(reads | tail -n 1)"
  expect_log 'ioctl=CDROM_MEDIA_CHANGED -> 1'
  # One check a read: never more status checks than reads.
  checks=$(grep -c 'ioctl=CDROM_MEDIA_CHANGED' "$CDA_CD_LOG")
  [ "$checks" -le "$(reads | wc -l)" ] || die "$checks status checks for $(reads | wc -l) reads"
  ;;
cd-info)
  need cd-info libcdio-utils
  start cd-info
  listing=$(with_drive -- sh -c 'cd-info --no-header --no-device-info --no-cddb "$CDA_CD_DEVICE"')
  printf '%s\n' "$listing"
  # The track list, as the cue sheet gives it.
  total=$(( $(stat -c %s "$bin") / SECTOR_BYTES ))
  want=$(awk -v total="$total" '
    function msf(l) { l += 150; return sprintf("%02d:%02d:%02d", int(l / 4500), int(l / 75) % 60, l % 75) }
    $1 == "TRACK" { n = $2 + 0 }
    $1 == "INDEX" { split($3, t, ":"); l = (t[1] * 60 + t[2]) * 75 + t[3]; printf "%3d: %s  %06d audio\n", n, msf(l), l }
    END { printf "170: %s  %06d leadout\n", msf(total), total }' "$cue")
  got=$(grep -E '^ *[0-9]+: [0-9:]{8}  [0-9]{6} (audio|leadout)' <<<"$listing" | awk '{print $1, $2, $3, $4}')
  [ "$got" = "$(awk '{print $1, $2, $3, $4}' <<<"$want")" ] || die "cd-info's track list differs:
$got
expected:
$want"
  grep -q '^Disc mode is listed as: CD-DA' <<<"$listing" || die "cd-info does not see an audio disc"
  grep -q '^No CD-TEXT on Disc' <<<"$listing" || die "cd-info found CD-TEXT"
  expect_log 'ioctl=CDROMREADTOCHDR -> ok'
  expect_log 'packet=READ_TOC op=0x43 format=5 .* -> sense=5/24/00'
  ;;
cd-info-text)
  need cd-info libcdio-utils
  start cd-info-text
  text_cue=$disc_dir/text.cue
  listing=$("$CDA_WITH_CD_DRIVE" "$text_cue" -- sh -c 'cd-info --no-header --no-device-info --no-cddb "$CDA_CD_DEVICE"')
  printf '%s\n' "$listing"
  # The sheet's own text lines, in cd-info's order of the fields.
  want=$(awk '
    function flush() {
      if (!have) return
      print section
      for (i = 1; i <= 9; i++) if (order[i] in field) printf "\t%s: %s\n", order[i], field[order[i]]
      delete field; have = 0
    }
    BEGIN { split("TITLE PERFORMER SONGWRITER COMPOSER MESSAGE ARRANGER ISRC UPC_EAN GENRE", order, " ")
            section = "CD-TEXT for Disc:" }
    $1 == "TRACK" { flush(); section = sprintf("CD-TEXT for Track %2d:", $2) }
    $1 == "REM" && $2 == "GENRE" { $2 = ""; $1 = "GENRE" }
    $1 == "CATALOG" { $1 = "UPC_EAN" }
    $1 ~ /^(TITLE|PERFORMER|SONGWRITER|COMPOSER|MESSAGE|ARRANGER|ISRC|UPC_EAN|GENRE)$/ {
      key = $1; $1 = ""; sub(/^ +/, ""); gsub(/^"|"$/, ""); field[key] = $0; have = 1 }
    END { flush() }' "$text_cue")
  got=$(sed -n "/^Language 0 'English':\$/,/^\$/p" <<<"$listing" |
        grep -E $'^(CD-TEXT for|\t(TITLE|PERFORMER|SONGWRITER|COMPOSER|MESSAGE|ARRANGER|ISRC|UPC_EAN|GENRE):)')
  [ -n "$want" ] || die "the text disc's sheet holds no text"
  [ "$got" = "$want" ] || die "cd-info's CD-TEXT differs:
$got
expected:
$want"
  # libcdio asks for the header first, then for at least the whole answer.
  whole=$(stat -c %s "$disc_dir/text.cdt")
  asked=$(awk '$2 == "packet=READ_TOC" && $4 == "format=5" && $NF == "ok" { sub(/length=/, "", $7); printf "%s ", $7 }' "$CDA_CD_LOG")
  [[ "$asked" =~ ^4\ ([0-9]+)\ $ && ${BASH_REMATCH[1]} -ge $whole ]] ||
    die "libcdio's READ TOC format 5 asked for $asked, not 4 then $whole or more"
  ;;
text-refused)
  # A CD-Text file the drive cannot serve stops with-cd-drive with the reason.
  start text-refused
  cd "$out"
  ln -s "$bin" text.bin
  head -c $((257 * 18)) /dev/zero >block.cdt
  # 256 packs in each of the 8 blocks: the most a disc holds, and one pack more.
  for block in 0 1 2 3 4 5 6 7; do
    for ((i = 0; i < 256; i++)); do printf '\x8f\0\0%b\0\0\0\0\0\0\0\0\0\0\0\0\0\0' "\\x${block}0"; done
  done >most.cdt
  { cat most.cdt; head -c 18 /dev/zero; } >too-many.cdt
  # The same with READ TOC's header (its length 2 + 2048 * 18) and a NUL byte after.
  { printf '\x90\x02\0\0'; cat most.cdt; printf '\0'; } >most-header-nul.cdt
  printf '\0\x14\0\0' | cat - "$disc_dir/text-packs.cdt" >bad-header.cdt
  : >empty.cdt
  head -c 19 /dev/zero | tr '\0' x >ragged.cdt
  head -c 17 /dev/zero >short.cdt
  rm -f fifo.cdt && mkfifo fifo.cdt  # no writer: an open that waits for one never ends
  sheet() { printf '%s\nFILE "text.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n%s' "$1" "${2:-}" >"$out/case.cue"; }
  while IFS='|' read -r name first last reason; do
    sheet "$first" "$last"
    set +e
    timeout 60 "$CDA_WITH_CD_DRIVE" "$out/case.cue" -- true 2>"$out/stderr"
    status=$?
    set -e
    if [ -z "$reason" ]; then
      [ "$status" = 0 ] || die "$name: refused: $(cat "$out/stderr")"
      continue
    fi
    [ "$status" = 125 ] || die "$name: with-cd-drive ended with $status, not 125"
    grep -qF "$reason" "$out/stderr" || die "$name: said '$(cat "$out/stderr")', not '$reason'"
  done <<'CASES'
the most packs|CDTEXTFILE "most.cdt"||
the most, with a header and a NUL|CDTEXTFILE "most-header-nul.cdt"||
no such file|CDTEXTFILE "none.cdt"||none.cdt: cannot read the CD-Text file
a FIFO|CDTEXTFILE "fifo.cdt"||fifo.cdt: cannot read the CD-Text file
no packs|CDTEXTFILE "empty.cdt"||empty.cdt: no CD-Text packs
a pack and a byte|CDTEXTFILE "ragged.cdt"||ragged.cdt: not a whole number of CD-Text packs
less than a pack|CDTEXTFILE "short.cdt"||short.cdt: not a whole number of CD-Text packs
a header of another length|CDTEXTFILE "bad-header.cdt"||bad-header.cdt: the CD-Text header's length is not the file's
257 packs in a block|CDTEXTFILE "block.cdt"||block.cdt: a CD-Text block of more than 256 packs
more than 8 blocks of packs|CDTEXTFILE "too-many.cdt"||too-many.cdt: more CD-Text than 8 blocks of 256 packs
two files|CDTEXTFILE "most.cdt"|CDTEXTFILE "most.cdt"|case.cue:5: one CDTEXTFILE "NAME", before the tracks
no name|CDTEXTFILE most.cdt||case.cue:1: one CDTEXTFILE "NAME", before the tracks
CASES
  ;;
list-text)
  # cda-play --list on the drive gives what it gives for the image itself: the CD-Text
  # from the packs, the image's from the sheet's own lines; none for a disc without.
  start list-text
  for sheet in text.cue partial.cue disc.cue; do
    for form in "" --json; do
      image=$("$CDA_PLAY" --plugin "$CDA_PLUGIN" --drive "D=$disc_dir/$sheet" --list $form D:)
      device=$("$CDA_WITH_CD_DRIVE" "$disc_dir/$sheet" -- bash -c 'exec "$0" --plugin "$1" --drive "D=$CDA_CD_DEVICE" --list $2 D:' \
                 "$CDA_PLAY" "$CDA_PLUGIN" "$form")
      [ "$device" = "$image" ] || die "$sheet: --list $form on the drive differs from the image's:
$device
the image's:
$image"
    done
    titles=$(grep -c '"title"' <<<"$("$CDA_PLAY" --plugin "$CDA_PLUGIN" --drive "D=$disc_dir/$sheet" --list --json D:)" || true)
    case $sheet in
      text.cue | partial.cue) [ "$titles" -gt 0 ] || die "$sheet: the image gives no text to compare" ;;
      *) [ "$titles" = 0 ] || die "$sheet: text on a disc without" ;;
    esac
  done
  expect_log 'packet=READ_TOC op=0x43 format=5 .* -> ok'
  expect_log 'packet=READ_TOC op=0x43 format=5 .* -> sense=5/24/00'
  ;;
verify)
  # Sectors 100 and 300 of track 1 misread once each, with no error: a plain rip is wrong
  # there and says nothing; --verify reads those packets again and rips the image's bytes.
  kind=$2
  start "verify-$kind"
  read -r begin length < <(track_bounds 1)
  sectors=$("$CDA_DELIVERED_SECTORS" "$length" 0)
  dd if="$bin" of="$out/expected.raw" bs="$SECTOR_BYTES" skip="$begin" count="$sectors" status=none
  play "$kind" --garble-sectors 100,300 -- --rip-all "$out/plain" --raw-files D: 2>"$out/plain.err" ||
    die "the plain rip failed: $(cat "$out/plain.err")"
  differing=$( { cmp -l "$out/expected.raw" "$out/plain/track01.raw" || true; } | awk -v b="$SECTOR_BYTES" '{ print int(($1 - 1) / b) }' | uniq | tr '\n' ' ')
  [ "$differing" = "100 300 " ] || die "the plain rip differs from the image in sectors: $differing"
  : >"$CDA_CD_LOG"
  play "$kind" --garble-sectors 100,300 -- --rip-all "$out/verified" --raw-files --verify D: 2>"$out/verified.err" ||
    die "the verified rip failed: $(cat "$out/verified.err")"
  cmp "$out/expected.raw" "$out/verified/track01.raw" || die "--verify let a misread through"
  line=$(grep '^track 01 ' "$out/verified/rip.log")
  grep -q '  retries 2 (read again: packets at sector 100, sector 300)  ' <<<"$line" ||
    die "the log does not say which packets were read again: $line"
  plain_crc=$(grep '^track 01 ' "$out/plain/rip.log" | sed -n 's/.*  CRC32 \([0-9A-F]*\)  .*/\1/p')
  test_crc=$(sed -n 's/.*  test CRC32 \([0-9A-F]*\)  .*/\1/p' <<<"$line")
  copy_crc=$(sed -n 's/.*  CRC32 \([0-9A-F]*\)  retries.*/\1/p' <<<"$line")
  [ -n "$plain_crc" ] && [ "$test_crc" = "$plain_crc" ] || die "the test read is not the misread one: $test_crc, $plain_crc"
  [ "$copy_crc" != "$plain_crc" ] || die "the copy kept the misread: $line"
  grep -q '^track 02 .*  test CRC32 \([0-9A-F]*\)  CRC32 \1  retries 0  ' "$out/verified/rip.log" ||
    die "track 2 read alike twice is not logged so: $(grep '^track 02 ' "$out/verified/rip.log")"
  expect_log "$(read_request "$kind")"
  ;;
default-drive)
  # No operand and no --drive: the first drive libcdio's own scan finds, the emulated one
  # by its system name; that name, typed, is the same disc.
  start default-drive
  image=$("$CDA_PLAY" --plugin "$CDA_PLUGIN" --list "$cue")
  for operand in "" /dev/cdrom; do
    listed=$(with_drive -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" --list $operand)
    [ "$listed" = "$image" ] || die "--list ${operand:-(no operand)} on the drive differs from the image's:
$listed
the image's:
$image"
  done
  played=$(with_drive -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" --null 2>&1)
  for track in 1 2 3; do
    grep -q "^played D:\\\\Track0$track.cda: " <<<"$played" || die "a bare cda-play did not play track $track: $played"
  done
  # The table in one command: not the sr driver's header and an entry a track, each a
  # command to the drive.
  expect_log 'packet=READ_TOC op=0x43 format=0 .* -> ok'
  ! grep -qE 'ioctl=CDROMREADTOC(HDR|ENTRY)' "$CDA_CD_LOG" ||
    die "the table was read an entry at a time: $(grep -cE 'ioctl=CDROMREADTOC' "$CDA_CD_LOG") requests"
  expect_log "$(read_request linux)"
  ;;
scratch-play)
  # Sectors 300 to 302 of track 1 never read: 5 retries, then silence up to 5 s, where
  # the module's seek takes the play on.
  start scratch-play
  played=$(with_drive --fail-sectors 300-302 -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" --null /dev/cdrom 2>&1)
  printf '%s\n' "$played"
  line='cda-play: D:\Track01.cda: 00:04.00-00:05.00 unreadable after 5 retries: silence in its place'
  [ "$(grep -c 'unreadable' <<<"$played")" = 2 ] || die "not one line and one summary name the span"
  grep -qxF "$line" <<<"$played" || die "no line names the span: $played"
  grep -q '^played D:\\Track01.cda: .*; unreadable, silence in its place: 00:04.00-00:05.00$' <<<"$played" ||
    die "the summary does not name the span"
  grep -q '^played D:\\Track03.cda: ' <<<"$played" || die "the disc did not play on"
  [ "$(reads | grep -c '^300 4 sense=3/11/00$')" = 6 ] || die "the packet was not asked 6 times"
  reads | grep -q '^375 ' || die "the play did not go on at 5 s (sector 375)"
  ;;
scratch-rip)
  start scratch-rip
  read -r begin length < <(track_bounds 1)
  sectors=$("$CDA_DELIVERED_SECTORS" "$length" 0)
  # Without --skip-unreadable the track fails as before, its file never written, the others go on.
  set +e
  with_drive --fail-sectors 300-302 -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" --rip-all "$out/failed" /dev/cdrom 2>"$out/stderr"
  status=$?
  set -e
  [ "$status" = 1 ] || die "the rip ended with $status, not 1"
  grep -qF 'cda-play: track 1 of D: device failure at sector 300 (4.00 s into the track)' "$out/stderr" ||
    die "the failure is not given: $(cat "$out/stderr")"
  [ ! -e "$out/failed/track01.wav" ] && [ -e "$out/failed/track03.wav" ] || die "the rip's files: $(ls "$out/failed")"
  # With it: silence for sectors 300 to 374, the track's length kept, exit status 3.
  set +e
  with_drive --fail-sectors 300-302 -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" --skip-unreadable --rip-all "$out/rip" --raw-files \
    2>"$out/stderr"
  status=$?
  set -e
  [ "$status" = 3 ] || die "the rip with --skip-unreadable ended with $status, not 3: $(cat "$out/stderr")"
  grep -q 'ripped 3 of 3 audio tracks of D: into .*; unreadable, silence in its place: track 1 00:04.00-00:05.00$' "$out/stderr" ||
    die "the rip's log does not name the span: $(cat "$out/stderr")"
  { dd if="$bin" bs="$SECTOR_BYTES" skip="$begin" count=300 status=none
    head -c $((75 * SECTOR_BYTES)) /dev/zero
    dd if="$bin" bs="$SECTOR_BYTES" skip=$((begin + 375)) count=$((sectors - 375)) status=none; } >"$out/expected.raw"
  cmp "$out/expected.raw" "$out/rip/track01.raw" || die "the raw rip is not the image with silence for 300 to 374"
  cmp "$out/expected.raw" <(tail -c +45 "$out/rip/track01.wav") || die "the WAV rip is not the image with silence for 300 to 374"
  # A scratch in the track's last second: silence from its packet to the end, once.
  bad=$((sectors - 10))
  silent=$((bad / READ_SECTORS * READ_SECTORS))
  set +e
  with_drive --fail-sectors $((begin + bad))-$((begin + bad + 2)) -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" \
    --drive D=/dev/cdrom --skip-unreadable --raw "$out/end.raw" 'D:\Track01.cda' 2>"$out/stderr"
  status=$?
  set -e
  [ "$status" = 3 ] || die "the play with a scratch at the end ended with $status, not 3: $(cat "$out/stderr")"
  { dd if="$bin" bs="$SECTOR_BYTES" skip="$begin" count="$silent" status=none
    head -c $(((sectors - silent) * SECTOR_BYTES)) /dev/zero; } >"$out/expected-end.raw"
  cmp "$out/expected-end.raw" "$out/end.raw" ||
    die "a scratch at the end: $(stat -c %s "$out/end.raw") bytes, not the image with silence to $sectors sectors"
  ;;
scratch-retry)
  # Each bad sector fails its first 3 reads: the device layer's read ahead, its fallback
  # and a retry fail, the next retry reads it; the rip is the image's sectors.
  start scratch-retry
  read -r begin length < <(track_bounds 1)
  sectors=$("$CDA_DELIVERED_SECTORS" "$length" 0)
  dd if="$bin" of="$out/expected.raw" bs="$SECTOR_BYTES" skip="$begin" count="$sectors" status=none
  with_drive --fail-sectors 300-302 --fail-reads 3 -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" --drive D=/dev/cdrom \
    --raw "$out/track.raw" 'D:\Track01.cda'
  cmp "$out/expected.raw" "$out/track.raw" || die "the retried rip is not the image's sectors"
  reads | grep -q '^300 4 sense=3/11/00$' || die "no read of the bad sectors failed"
  reads | grep -q '^300 4 ok$' || die "no retry read the bad sectors"
  # With no retries, the same rip fails.
  set +e
  with_drive --fail-sectors 300-302 --fail-reads 3 -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" --drive D=/dev/cdrom --retries 0 \
    --raw "$out/none.raw" 'D:\Track01.cda' 2>/dev/null
  status=$?
  set -e
  [ "$status" = 1 ] || die "with --retries 0 the rip ended with $status"
  ;;
wine-letter)
  need wine wine
  start wine-letter
  image=$("$CDA_PLAY" --plugin "$CDA_PLUGIN" --list "$cue")
  for operand in D: ""; do
    listed=$(with_drive --wine-prefix "$CDA_WINE_PREFIX" -- "$CDA_WINE_RUN" "$CDA_WINE_PREFIX" "$CDA_PLAY_EXE" --list $operand |
             tr -d '\r' | grep -v '^musicbrainz:\|^lookup:')
    [ "$listed" = "$(grep -v '^musicbrainz:\|^lookup:' <<<"$image")" ] ||
      die "cda-play.exe --list ${operand:-(no operand)} differs from the image's:
$listed
the image's:
$image"
  done
  expect_log 'ioctl=CDROMREADTOCHDR -> ok'
  ;;
ripper-sheet)
  # The disc's sectors under a sheet as a ripper writes it: INDEX 00 before INDEX 01, a
  # PREGAP of silence, FLAGS. The drive's table and sectors are what cda-play reads from the
  # sheet itself; cd-info reads the flags from the drive.
  need cd-info libcdio-utils
  start ripper-sheet
  ln -s "$bin" "$out/ripped.bin"
  cat >"$out/ripped.cue" <<'SHEET'
FILE "ripped.bin" BINARY
  TRACK 01 AUDIO
    FLAGS PRE
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    FLAGS DCP PRE
    PREGAP 00:01:00
    INDEX 00 00:09:00
    INDEX 01 00:10:00
  TRACK 03 AUDIO
    FLAGS DCP 4CH
    INDEX 01 00:18:00
SHEET
  for form in "" --json; do
    image=$("$CDA_PLAY" --plugin "$CDA_PLUGIN" --list $form "$out/ripped.cue")
    device=$("$CDA_WITH_CD_DRIVE" "$out/ripped.cue" -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" --list $form /dev/cdrom)
    [ "$device" = "$image" ] || die "--list $form on the drive differs from the sheet's:
$device
the sheet's:
$image"
  done
  "$CDA_PLAY" --plugin "$CDA_PLUGIN" --raw "$out/image.raw" --drive "D=$out/ripped.cue" 'D:\Track02.cda'
  "$CDA_WITH_CD_DRIVE" "$out/ripped.cue" -- "$CDA_PLAY" --plugin "$CDA_PLUGIN" --drive D=/dev/cdrom --raw "$out/device.raw" 'D:\Track02.cda'
  cmp "$out/image.raw" "$out/device.raw" || die "track 2 from the drive is not track 2 of the sheet"
  flags=$("$CDA_WITH_CD_DRIVE" "$out/ripped.cue" -- cd-info --no-header --no-device-info --no-cddb /dev/cdrom |
          awk '$2 ~ /^[0-9][0-9]:/ && $4 == "audio" { print $1 + 0, $6, $7, $8 }')
  [ "$flags" = $'1 no 2 yes\n2 yes 2 yes\n3 yes 4 no' ] || die "cd-info reads the drive's flags as: $flags"
  ;;
cd-paranoia)
  need cd-paranoia cd-paranoia
  start cd-paranoia
  for track in 1 2; do
    read -r begin length < <(track_bounds "$track")
    with_drive -- sh -c 'cd-paranoia -q -c -d "$CDA_CD_DEVICE" -w "$0" "$1"' "$track" "$out/track$track.wav"
    dd if="$bin" bs="$SECTOR_BYTES" skip="$begin" count="$length" status=none | cmp - <(tail -c +45 "$out/track$track.wav") ||
      die "cd-paranoia's track $track is not the image's sectors $begin to $((begin + length - 1))"
  done
  expect_log 'packet=READ_CD op=0xbe .* type=1 .* -> ok'
  ;;
*)
  exit 2
  ;;
esac

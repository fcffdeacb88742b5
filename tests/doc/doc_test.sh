#!/usr/bin/env bash
# What a user reads and types, against what the programs do: the manual pages read without
# a warning; --help, the manual and the completion know the same options; the JSON the
# manual describes is the one cda-play writes (tests/doc/list.json, its golden copy); the
# manual's examples run as written and write nowhere but their own folder.
# Exit status 77: the test is skipped (a tool it needs is missing), and it says why.
# Usage: doc_test.sh CASE SOURCE_DIR BIN_DIR SCRATCH_DIR
set -euo pipefail
case_name=$1 src=$2 bin=$3 scratch=$4
die() { echo "doc_test $case_name: $*" >&2; exit 1; }
skip() { echo "doc_test $case_name: skipped: $*" >&2; exit 77; }
manual=$src/doc/cda-play.1
rm -rf "$scratch"
mkdir -p "$scratch"

# A man page as text, wide enough that no entry wraps.
rendered() { MANWIDTH=200 man -l "$1" 2>/dev/null | col -bx; }
# The lines of section NAME of a rendered page, up to the next section.
section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name) ; next } on'; }

case $case_name in
  man_warnings)
    command -v man >/dev/null || skip "no man (man-db)"
    for page in "$src"/doc/*.1; do
      warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
      [ -z "$warnings" ] || die "$(basename "$page"): $warnings"
      text=$(rendered "$page")
      grep -q '^SYNOPSIS' <<<"$text" || die "$(basename "$page") renders no SYNOPSIS"
    done
    ;;

  options)
    command -v man >/dev/null || skip "no man (man-db)"
    # "  --out FILE.wav ..." and "  -q, --quiet ...": each name, the short forms too.
    help=$("$bin/cda-play" --help | sed -nE 's/^  ((-[a-zA-Z]), )?(--[a-z-]+).*/\2 \3/p' |
           tr ' ' '\n' | sed '/^$/d' | LC_ALL=C sort)
    [ -n "$help" ] || die "--help lists no option"
    # The manual's entries: ".TP" then the tag line, rendered at the entry's indent.
    man_options=$(rendered "$manual" | section OPTIONS |
                  sed -nE 's/^       (-[a-zA-Z-]+)(, (--[a-z-]+))?.*/\1 \3/p' |
                  tr ' ' '\n' | sed '/^$/d' | LC_ALL=C sort)
    [ "$help" = "$man_options" ] ||
      die "--help and cda-play(1) differ: $(diff <(echo "$help") <(echo "$man_options") | grep '^[<>]' | tr '\n' ' ')"
    # The words of the compgen -W that offers the options.
    completion=$(sed -n "/compgen -W '--drive/,/'/p" "$src/doc/cda-play.bash-completion" | tr '\n' ' ' |
                 sed -E "s/.*compgen -W '([^']*)'.*/\1/" | tr -s ' ' '\n' | sed '/^$/d' | LC_ALL=C sort)
    [ "$help" = "$completion" ] ||
      die "--help and the completion differ: $(diff <(echo "$help") <(echo "$completion") | grep '^[<>]' | tr '\n' ' ')"
    # Every option the manual names in its synopsis is one it describes.
    for o in $(rendered "$manual" | section SYNOPSIS | grep -oE -- '-(-[a-z-]+|[a-zA-Z])\b' | sort -u); do
      grep -qx -- "$o" <<<"$man_options" || die "the synopsis names $o, which OPTIONS does not describe"
    done
    ;;

  completion)
    completion_lib=/usr/share/bash-completion/bash_completion
    [ -f "$completion_lib" ] || skip "no bash-completion"
    touch "$scratch/album.cue" "$scratch/notes.txt"
    # What bash offers after the words given, as it completes the last one.
    offers() {
      (cd "$scratch" && bash -c '
        source "$1"; source "$2"; shift 2
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _cda_play cda-play "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion_lib" "$src/doc/cda-play.bash-completion" "$@")
    }
    [ "$(offers cda-play --qu)" = --quiet ] || die "--qu offers: $(offers cda-play --qu)"
    [ "$(offers cda-play --drive D=al)" = D=album.cue ] || die "--drive D=al offers: $(offers cda-play --drive D=al)"
    [ "$(offers cda-play --drive D= --li)" = --list ] || die "--li after a drive offers: $(offers cda-play --drive D= --li)"
    ;;

  json)
    cd "$scratch"
    "$bin/cda-mkdisc" --text 0:title=Demo --text 0:performer=Band --text 0:catalog=0123456789012 \
      --text 1:title=Intro --text 1:performer=Guest --text 1:isrc=USABC9900001 --text 2:title=Outro \
      demo pattern:750 pattern:600 >/dev/null
    "$bin/cda-play" --drive D=demo.cue --list --json D: >list.json
    diff -u "$src/tests/doc/list.json" list.json >&2 || die "--list --json is not its golden copy"
    # The keys written are the keys the manual's JSON section describes (its .TP entries),
    # no more, no fewer.
    written=$(grep -oE '"[a-z_]+":' list.json | tr -d '":' | LC_ALL=C sort -u)
    described=$(awk '/^\.SH/ { on = ($0 == ".SH JSON") } on && tp && /^\.B [a-z_]+$/ { print $2 }
                     { tp = ($0 == ".TP") }' "$manual" | LC_ALL=C sort -u)
    [ "$written" = "$described" ] ||
      die "keys written and described differ: $(diff <(echo "$written") <(echo "$described") | grep '^[<>]' | tr '\n' ' ')"
    ;;

  examples)
    command -v man >/dev/null || skip "no man (man-db) to read the examples"
    # The first block of EXAMPLES, which the manual says runs as written, line by line,
    # with the programs on PATH; from a folder standing for the project's tree, which it
    # must leave as it was.
    block=$(rendered "$manual" | section EXAMPLES | awk '/^           / { sub(/^           /, ""); print; seen = 1; next } seen { exit }')
    [ "$(head -n 1 <<<"$block")" = 'cd "$(mktemp -d)"' ] || die "the examples do not start in a folder of their own: $block"
    mkdir -p "$scratch/tree" "$scratch/tmp"
    (cd "$scratch/tree" && PATH="$bin:$PATH" TMPDIR="$scratch/tmp" \
       bash -euo pipefail -c "$block" >"$scratch/out.txt" 2>"$scratch/err.txt") ||
      die "an example failed: $(tail -n 3 "$scratch/err.txt")"
    [ -z "$(ls -A "$scratch/tree")" ] || die "the examples wrote into the folder they started in: $(ls -A "$scratch/tree")"
    ran=$(ls -d "$scratch"/tmp/tmp.*) || die "no folder of their own"
    for f in demo.cue track02.wav track01.raw rips/disc.cue rips/track01.wav piped.wav; do
      [ -s "$ran/$f" ] || die "the examples made no $f"
    done
    grep -q '"version": 1' "$scratch/out.txt" || die "no JSON among what the examples printed"
    ;;

  *) die "unknown case" ;;
esac
echo "doc_test $case_name: ok"

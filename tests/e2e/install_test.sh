#!/usr/bin/env bash
# What `make install` installs, staged under a DESTDIR: PREFIX/bin/cda-play and
# PREFIX/lib/cda/ with cda.plg, and the installed cda-play runs from there with the
# installed module, nothing of the build tree.
# Usage: install_test.sh BUILD_DIR WORK_DIR IMAGES_DIR
set -euo pipefail
build=$1 work=$2 images=$3
die() { echo "install_test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/cda >/dev/null
prefix=$work/stage/opt/cda
files=$(cd "$work/stage" && find . -type f | sort)
expected=$(printf '%s\n' ./opt/cda/bin/cda-play ./opt/cda/lib/cda/cda.plg ./opt/cda/lib/cda/libcda_host_codec.so \
  ./opt/cda/lib/cda/libcda_host_format.so ./opt/cda/lib/cda/libcda_platform.so)
[ "$files" = "$expected" ] || die "installed files: $files"
for f in "$prefix/bin/cda-play" "$prefix"/lib/cda/*; do
  ! readelf -d "$f" | grep -qF "$build" || die "$f still looks into the build tree"
done

play=$prefix/bin/cda-play
"$play" --version | grep -qx 'cda-play [0-9.]*' || die "no version"
list=$("$play" --drive "D=$images/disc.cue" --list D:)
grep -q '^    7 .* audio  dca$' <<<"$list" || die "the installed module did not list the disc: $list"
"$play" --drive "D=$images/disc.cue" --raw "$work/track01.raw" 'D:\Track01.cda' 2>/dev/null
cmp -n "$(stat -c %s "$work/track01.raw")" "$work/track01.raw" "$images/disc.bin" || die "rip differs"
echo "installed and ran from $prefix"

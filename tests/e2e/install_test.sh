#!/usr/bin/env bash
# What `make install` installs, staged under a DESTDIR: PREFIX/bin/cda-play and
# cda-mkdisc, PREFIX/lib/cda-play/ with cda.plg, none of whose libraries exports a test
# hook, the manual pages, the completion and share/doc/cda-play; the installed programs
# run from there with the installed module, nothing of the build tree; then `make
# uninstall`'s script takes all of it away again, and nothing else.
# Usage: install_test.sh BUILD_DIR WORK_DIR IMAGES_DIR CDA_DELIVERED_SECTORS
set -euo pipefail
build=$1 work=$2 images=$3 delivered_sectors=$4
die() { echo "install_test: $*" >&2; exit 1; }
cue=$images/disc.cue bin=$images/disc.bin
source "$(dirname "$0")/../support/track-bounds.sh"

rm -rf "$work"
mkdir -p "$work"
# The programs and libraries linked again with their installed RPATH first, as `make
# install` does.
cmake --build "$build" --target preinstall >/dev/null
# Installing rewrites the tree's install_manifest.txt, which `make uninstall` reads: the
# test keeps its own and puts back the one of a real `make install`.
manifest=$build/install_manifest.txt
[ ! -e "$manifest" ] || cp -p "$manifest" "$work/manifest.before"
restore() { if [ -e "$work/manifest.before" ]; then mv -f "$work/manifest.before" "$manifest"; else rm -f "$manifest"; fi; }
trap restore EXIT
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/cda >/dev/null
cp "$manifest" "$work/manifest.txt"
prefix=$work/stage/opt/cda
files=$(cd "$work/stage" && find . -type f | sort)
# The libdir as the build tree was configured (lib, or lib/TRIPLET for the prefix /usr).
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
private=./opt/cda/$libdir/cda-play
expected=$(printf '%s\n' ./opt/cda/bin/cda-mkdisc ./opt/cda/bin/cda-play "$private/cda.plg" \
  "$private/libcda_host_codec.so" "$private/libcda_host_format.so" "$private/libcda_platform.so" \
  ./opt/cda/share/bash-completion/completions/cda-play ./opt/cda/share/doc/cda-play/README.md \
  ./opt/cda/share/doc/cda-play/copyright ./opt/cda/share/doc/cda-play/outputs.md \
  ./opt/cda/share/man/man1/cda-mkdisc.1 ./opt/cda/share/man/man1/cda-play.1 | LC_ALL=C sort)
files=$(LC_ALL=C sort <<<"$files")
[ "$files" = "$expected" ] || die "installed files: $files"
for f in "$prefix"/bin/* "$prefix/$libdir"/cda-play/*; do
  dyn=$(readelf -d "$f") || die "readelf cannot read $f"
  ! grep -qF "$build" <<<"$dyn" || die "$f still looks into the build tree"
done
"$(dirname "$0")/../platform/check-runpaths.sh" readelf "$prefix"/bin/* "$prefix/$libdir"/cda-play/* ||
  die "an installed program searches the working directory for libraries"
"$(dirname "$0")/../host/check-no-test-hooks.sh" nm --shipped "$prefix/$libdir"/cda-play/* ||
  die "an installed library exports a test hook"

play=$prefix/bin/cda-play
"$play" --version | head -n 1 | grep -qx 'cda-play [0-9.]*' || die "no version"
# cda-mkdisc finds the device layer's library it was installed with.
"$prefix/bin/cda-mkdisc" "$work/made" pattern:300 >/dev/null || die "the installed cda-mkdisc does not run"
"$play" --drive "D=$work/made.cue" --list D: | grep -q '^    1 .* audio .* cda_audio$' ||
  die "the installed cda-play cannot read what the installed cda-mkdisc wrote"
list=$("$play" --drive "D=$cue" --list D:)
grep -q '^    7 .* audio  -  *dca$' <<<"$list" || die "the installed module did not list the disc: $list"
"$play" --drive "D=$cue" --raw "$work/track01.raw" 'D:\Track01.cda' 2>/dev/null
read -r start length < <(track_bounds 1) || die "the disc has no track 1"
bytes=$(( $("$delivered_sectors" "$length") * 2352 ))
[ "$bytes" -gt 0 ] || die "track 1 is too short to read anything"
size=$(stat -c %s "$work/track01.raw")
[ "$size" -eq "$bytes" ] || die "a rip of $size bytes, where $bytes belong"
cmp -n "$bytes" -i "0:$((start * 2352))" "$work/track01.raw" "$bin" || die "rip differs"
echo "installed and ran from $prefix"

mkdir -p "$prefix/bin/other"
DESTDIR=$work/stage "$(dirname "$0")/../../scripts/uninstall.sh" "$work/manifest.txt" >/dev/null
left=$(cd "$work/stage" && find . | sort)
[ "$left" = "$(printf '%s\n' . ./opt ./opt/cda ./opt/cda/bin ./opt/cda/bin/other ./opt/cda/lib \
  ./opt/cda/share ./opt/cda/share/bash-completion ./opt/cda/share/bash-completion/completions \
  ./opt/cda/share/doc ./opt/cda/share/man ./opt/cda/share/man/man1)" ] ||
  die "uninstall left: $left"
echo "uninstalled from $prefix"

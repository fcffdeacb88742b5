#!/usr/bin/env bash
# The Debian package as `make deb` builds it, in a scratch copy of the tree: lintian finds
# no error and no warning (scripts/make-deb.sh fails otherwise), the package holds what an
# install needs and nothing of the build, it depends on the libraries loaded at run time,
# its programs are stripped (the debug symbols in the -dbgsym package) and hardened, and,
# unpacked, cda-mkdisc and cda-play run from it.
# Exit status 77: skipped, where dpkg-dev, debhelper or lintian is missing.
# Usage: package_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1 scratch=$2
die() { echo "package_test: $*" >&2; exit 1; }
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null ||
    { echo "package_test: skipped: no $tool (scripts/install-deps.sh package installs it)" >&2; exit 77; }
done
rm -rf "$scratch"
mkdir -p "$scratch"
"$src/scripts/make-deb.sh" "$scratch/out" >"$scratch/make-deb.txt" 2>&1 ||
  die "make-deb failed: $(tail -n 30 "$scratch/make-deb.txt")"
deb=$(ls "$scratch"/out/cda-play_*.deb) dbgsym=$(ls "$scratch"/out/cda-play-dbgsym_*.ddeb "$scratch"/out/cda-play-dbgsym_*.deb 2>/dev/null || true)
[ -n "$dbgsym" ] || die "no -dbgsym package"
[ -z "$(ls "$src"/../cda-play_* 2>/dev/null)" ] || die "the build wrote beside the tree"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
private=usr/lib/$multiarch/cda-play
listed=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||; /\/$/d; /^$/d' | LC_ALL=C sort)
expected=$(printf '%s\n' usr/bin/cda-mkdisc usr/bin/cda-play "$private/cda.plg" \
  "$private/libcda_host_codec.so" "$private/libcda_host_format.so" "$private/libcda_platform.so" \
  usr/share/bash-completion/completions/cda-play usr/share/doc/cda-play/README.md.gz \
  usr/share/doc/cda-play/changelog.gz usr/share/doc/cda-play/copyright \
  usr/share/doc/cda-play/outputs.md.gz usr/share/man/man1/cda-mkdisc.1.gz \
  usr/share/man/man1/cda-play.1.gz | LC_ALL=C sort)
[ "$listed" = "$expected" ] || die "the package holds: $(diff <(echo "$expected") <(echo "$listed") | grep '^[<>]' | tr '\n' ' ')"
# The libraries cda-play opens at run time, which shlibs cannot see, are depended on by name.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libasound2 libsndfile1 libflac12 libcdio19 libdiscid0 zlib1g; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || die "the package does not depend on $library: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for f in "$root"/usr/bin/* "$root/$private"/*; do
  name=${f#"$root"/}
  sections=$(readelf -S --wide "$f")
  ! grep -q '\.debug_info' <<<"$sections" || die "$name is not stripped"
  dyn=$(readelf -d "$f")
  grep -q 'BIND_NOW\|FLAGS.*NOW' <<<"$dyn" || die "$name is linked without -z now"
  readelf -l --wide "$f" | grep -q GNU_RELRO || die "$name has no RELRO"
done
for f in "$root"/usr/bin/*; do
  readelf -h "$f" | grep -q 'DYN (' || die "${f#"$root"/} is not position-independent"
done
# The debug symbols are in the -dbgsym package, by build ID.
debug_files=$(dpkg-deb -c "$dbgsym" | grep -c '/usr/lib/debug/.build-id/.*\.debug$' || true)
[ "$debug_files" -eq 6 ] || die "the -dbgsym package holds $debug_files debug files, not one for each of the 6 programs and libraries"

# Unpacked anywhere, the programs find their libraries and the module from where they lie.
cd "$scratch"
"$root/usr/bin/cda-mkdisc" disc pattern:750 pattern:600 >/dev/null || die "the packaged cda-mkdisc does not run"
"$root/usr/bin/cda-play" --drive D=disc.cue --list D: | grep -q '^    2 .* audio .* cda_audio$' ||
  die "the packaged cda-play does not list a disc"
"$root/usr/bin/cda-play" -q --drive D=disc.cue --null D: || die "the packaged cda-play does not play a disc"
page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/cda-play.1.gz" 2>/dev/null)
grep -q '^EXIT STATUS' <<<"$page" || die "the packaged manual does not open"
echo "package_test: $(basename "$deb") and $(basename "$dbgsym") built; lintian: $(grep -c . "$scratch/out/lintian.txt" || true) lines, no error or warning"

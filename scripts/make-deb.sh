#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree in OUT_DIR (dpkg-buildpackage writes its
# results beside the source, so never in the tree itself), then has lintian review it.
# OUT_DIR ends up holding cda-play_VERSION_ARCH.deb, its -dbgsym package, the .changes,
# .buildinfo, build.log and lintian.txt.
# Usage: scripts/make-deb.sh OUT_DIR
set -euo pipefail
out=${1:?usage: make-deb.sh OUT_DIR}
tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

missing=()
for tool in dpkg-buildpackage dh lintian cmake; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "make-deb: missing ${missing[*]}: run scripts/install-deps.sh core package (as root)" >&2
  exit 1
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
# Inside the tree only in a build folder, which the copy leaves out.
case "$out/" in
  "$tree"/build*/*) ;;
  "$tree"/*)
    echo "make-deb: OUT_DIR must lie outside the tree or in one of its build folders" >&2
    exit 2 ;;
esac
version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
src=$out/cda-play-$version
rm -rf "$src" "$out"/cda-play_* "$out"/cda-play-dbgsym_*
mkdir -p "$src"
# The sources alone: no build trees, caches or history.
tar -C "$tree" --exclude='./build*' --exclude=./.cache --exclude=./.git --exclude=./fuzz-out \
  -cf - . | tar -C "$src" -xf -

# CDA_DEB_JOBS compile jobs, by default one a core up to 6.
jobs=${CDA_DEB_JOBS:-$(nproc)}
[ "$jobs" -le 6 ] || jobs=6
echo "make-deb: building in $src (log: $out/build.log)"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  echo "make-deb: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
fi
rm -rf "$src"

changes=$(ls "$out"/cda-play_"$version"_*.changes)
status=0
lintian --fail-on error,warning --info --display-info "$changes" >"$out/lintian.txt" 2>&1 || status=$?
cat "$out/lintian.txt"
if [ "$status" -ne 0 ]; then
  echo "make-deb: lintian found errors or warnings (above)" >&2
  exit 1
fi
ls -1 "$out"/*.deb

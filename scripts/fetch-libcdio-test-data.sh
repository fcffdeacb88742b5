#!/usr/bin/env bash
# Gets the disc images with CD-Text from the test data of Debian's libcdio source package
# (the tests read them through cda-play and through libcdio) into DIR, by default the
# tree's .cache/libcdio-test-data. Does nothing when DIR holds them from this version.
# Usage: scripts/fetch-libcdio-test-data.sh [DIR]
# Needs root when apt has no source entry for libcdio (one is added, as for make windows).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$(realpath -m "${1:-$here/../.cache/libcdio-test-data}")
files=(cdtext.toc p1.cue p1.bin cdda.cue cdda.bin)

die() { echo "fetch-libcdio-test-data: $*" >&2; exit 1; }
command -v apt-get >/dev/null || die "apt-get is missing (a Debian system is needed)"

# The images of the libcdio the build uses; another version's are fetched again.
version=$(dpkg-query -W -f='${source:Version}' libcdio-dev 2>/dev/null) ||
  die "libcdio-dev is missing (scripts/install-deps.sh core)"
stamp="$dir/.libcdio-version"
if [ "$(cat "$stamp" 2>/dev/null)" = "$version" ]; then
  complete=1
  for f in "${files[@]}"; do [ -f "$dir/$f" ] || complete=0; done
  [ "$complete" = 0 ] || exit 0
fi

# shellcheck source=SCRIPTDIR/apt-source.sh
. "$here/apt-source.sh"
need_source libcdio fresh

work=$(mktemp -d "${TMPDIR:-/tmp}/cda-libcdio.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Only the upstream tarball (the test data is upstream's), as apt names it and checked
# against the hash of its signed index.
uri=$(apt-get source --print-uris -qq "libcdio=$version" 2>"$work/apt.log" |
  awk '$2 ~ /^libcdio_.*\.orig\.tar\./ { print; exit }') ||
  { cat "$work/apt.log" >&2; die "apt-get source --print-uris libcdio=$version failed"; }
[ -n "$uri" ] || die "apt names no upstream tarball for libcdio $version"
read -r url name _ hash <<<"$uri"
url=${url//\'/}
orig="$work/$name"
/usr/lib/apt/apt-helper download-file "$url" "$orig" "$hash" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; die "downloading $url failed"; }
mkdir -p "$work/data"
members=()
for f in "${files[@]}"; do members+=("*/test/data/$f"); done
tar -xf "$orig" -C "$work/data" --wildcards --no-anchored --strip-components=3 "${members[@]}" ||
  die "$orig holds no test/data/{$(IFS=,; echo "${files[*]}")}"
for f in "${files[@]}"; do
  [ -f "$work/data/$f" ] || die "$orig holds no test/data/$f"
done

mkdir -p "$dir"
for f in "${files[@]}"; do
  cp "$work/data/$f" "$dir/$f.part" && mv -f "$dir/$f.part" "$dir/$f"
done
echo "$version" >"$stamp"

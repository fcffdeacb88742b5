#!/usr/bin/env bash
# Cross-compiles libdca for 32-bit Windows, static only, from Debian's own source package,
# and installs lib/libdca.a and include/dca.h into PREFIX. Does nothing when
# PREFIX/lib/libdca.a is there already, built with the flags below.
# Usage: scripts/build-libdca-mingw.sh PREFIX [WORK_DIR]   (WORK_DIR defaults to PREFIX-work)
# Needs the windows group of scripts/install-deps.sh, and root when apt has no source entries.
set -euo pipefail

if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: $0 PREFIX [WORK_DIR]" >&2
  exit 2
fi
host=i686-w64-mingw32
prefix=$(realpath -m "$1")
work=$(realpath -m "${2:-$prefix-work}")

# The C runtime's own stdio (msvcrt), not mingw's: libdca prints with fprintf, and mingw's
# printf would bring wide-character and locale code, and their kernel32 imports, into the
# module.
cppflags="-D__USE_MINGW_ANSI_STDIO=0"
# What the archive was built with: an archive built otherwise (an older recipe, a compiler
# from the environment) is built again.
built_with="CC=$host-gcc CPPFLAGS=$cppflags"
stamp="$prefix/.cda-build-flags"
if [ -f "$prefix/lib/libdca.a" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$built_with" ]; then
  exit 0
fi

die() { echo "build-libdca-mingw: $*" >&2; exit 1; }
for tool in "$host-gcc" apt-get dpkg-source autoreconf libtoolize make; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh windows)"
done

# shellcheck source=SCRIPTDIR/apt-source.sh
. "$(dirname "${BASH_SOURCE[0]}")/apt-source.sh"
need_source libdca

mkdir -p "$work" "$prefix"
# configure refuses a source or build path that holds a space, and libtool's install rules
# do not quote every path: build and install through links that hold none.
links=$(mktemp -d "${TMPDIR:-/tmp}/cda-libdca.XXXXXX")
trap 'rm -rf "$links"' EXIT
[[ "$links" != *[[:space:]]* ]] || die "the temporary folder $links holds a space (set TMPDIR)"
ln -s "$work" "$links/work"
ln -s "$prefix" "$links/prefix"
cd "$links/work"
src=$(find . -maxdepth 1 -type d -name 'libdca-*' | sort | tail -n 1)
if [ -z "$src" ]; then
  apt-get source -qq libdca >/dev/null 2>apt-source.log || { cat apt-source.log >&2; die "apt-get source failed"; }
  src=$(find . -maxdepth 1 -type d -name 'libdca-*' | sort | tail -n 1)
  [ -n "$src" ] || die "apt-get source left no libdca-* directory"
fi
src=$links/work/${src#./}

# The release ships without configure, config.sub and ltmain.sh (its bootstrap makes them):
# generate them with the installed autotools, which know the mingw-w64 triplet.
if [ ! -f "$src/.cda-autoreconf" ]; then
  (cd "$src" && autoreconf -fi >/dev/null 2>&1) || die "autoreconf failed in $src"
  touch "$src/.cda-autoreconf"
fi

build="$links/work/build-$host"
rm -rf "$build"
mkdir -p "$build"
cd "$build"
# The cross tools by name, and none of the native build's flags that the environment may
# hold (CC=gcc, CFLAGS=-march=native): configure would take them over --host.
unset CC CXX CPP CFLAGS CXXFLAGS CPPFLAGS LDFLAGS LIBS AR RANLIB
"$src/configure" --host="$host" --enable-static --disable-shared --prefix="$links/prefix" \
  CC="$host-gcc" AR="$host-ar" RANLIB="$host-ranlib" CPPFLAGS="$cppflags" \
  >configure.log 2>&1 || { tail -n 30 configure.log >&2; die "configure failed (see $work/build-$host/configure.log)"; }

# Only the library and its public header: the command-line programs are not needed.
jobs=$(nproc 2>/dev/null || echo 2)
log="$work/build-$host/make.log"
make -C libdca -j "$jobs" >make.log 2>&1 || { tail -n 30 make.log >&2; die "make failed (see $log)"; }
make -C libdca install >>make.log 2>&1 || die "make install failed (see $log)"
make -C include install >>make.log 2>&1 || die "installing the headers failed (see $log)"
for f in lib/libdca.a include/dca.h; do
  [ -f "$prefix/$f" ] || die "$f was not installed into $prefix"
done
echo "$built_with" >"$stamp"

#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [--check] [build|core|windows|fuzz|bench|sound|testdata|package|all]...
#        (default: core; build is what the programs alone take, without the tests')
# --check installs nothing: it names what is missing and how to install it (exit status 1).
# testdata also gets libcdio's own disc images with CD-Text (scripts/fetch-libcdio-test-data.sh).
set -euo pipefail

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(core)

build=(cmake make g++ pkg-config libdca-dev libcdio-dev libsndfile1-dev libasound2-dev
       libdiscid-dev libflac-dev zlib1g-dev)
core=("${build[@]}" googletest libgtest-dev libbenchmark-dev ffmpeg libcdio-utils cd-paranoia
      cuetools flac)
windows=(g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386
         dpkg-dev autoconf automake libtool gcc-multilib)
fuzz=(clang libclang-rt-14-dev)
bench=(valgrind strace)
# What the sound tests run: ALSA's `pulse` PCM, a headless server, a real terminal.
sound=(alsa-utils libasound2-plugins pulseaudio pulseaudio-utils tmux)
# What fetching libcdio's test images takes (its source tarball is bzip2), and cdrdao,
# whose reading of a table the tests compare with the project's, mediainfo, which reads the
# rips' tags back, and sox, whose de-emphasis the player's filter is measured against.
testdata=(libcdio-dev bzip2 cdrdao mediainfo sox)
# What `make deb` and its test take: the package's build, lintian's review, and what checks
# the manual pages and the completion.
package=(debhelper dpkg-dev lintian man-db bash-completion)

want=()
need_i386=0
fetch_data=0
for g in "${groups[@]}"; do
  case "$g" in
    build) want+=("${build[@]}") ;;
    core) want+=("${core[@]}") ;;
    windows) want+=("${windows[@]}"); need_i386=1 ;;
    fuzz) want+=("${fuzz[@]}") ;;
    bench) want+=("${bench[@]}") ;;
    sound) want+=("${sound[@]}") ;;
    testdata) want+=("${testdata[@]}"); fetch_data=1 ;;
    package) want+=("${package[@]}") ;;
    all) want+=("${core[@]}" "${windows[@]}" "${fuzz[@]}" "${bench[@]}" "${sound[@]}" "${testdata[@]}"
                "${package[@]}")
         need_i386=1; fetch_data=1 ;;
    *) echo "install-deps: unknown group '$g'" >&2; exit 2 ;;
  esac
done

# After the packages, which the fetch needs.
fetch() { [ "$fetch_data" = 0 ] || "$(dirname "${BASH_SOURCE[0]}")/fetch-libcdio-test-data.sh"; }

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  fetch
  exit 0
fi

if [ "$check" = 1 ]; then
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo scripts/install-deps.sh ${groups[*]}" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}; run this script as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ "$need_i386" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
fetch

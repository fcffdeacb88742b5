#!/usr/bin/env bash
# Runs a 32-bit Windows console program under Wine in a prefix of its own, which is created
# quietly on first use. The program's stdout, stderr and exit status pass through; Wine's
# own messages do not, and it opens no window and offers to install nothing.
# Usage: scripts/wine-run.sh PREFIX_DIR [EXE [ARGS...]]   (without EXE: only make the prefix)
# Unix paths among ARGS work as they are: Wine maps / to Z:, so /tmp/x.cue is Z:\tmp\x.cue.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PREFIX_DIR [EXE [ARGS...]]" >&2
  exit 2
fi
prefix=$(realpath -m -- "$1")
exe=${2:-}
shift $(($# < 2 ? $# : 2))
if [ -n "$exe" ] && [ ! -f "$exe" ]; then
  echo "wine-run: no such program: $exe" >&2
  exit 127
fi

export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
# No .NET or HTML engine to install, and no menu entries written into $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.cda-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Runs started together (ctest -j) wait for one creation.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.cda-ready" ]; then
    if ! wineboot -i >"$prefix.log" 2>&1; then
      echo "wine-run: creating the Wine prefix $prefix failed (see $prefix.log)" >&2
      exit 125
    fi
    # The server writes the registry to disk only when it exits: stop it, so that the
    # prefix is complete even if a later run is cut short.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    touch "$prefix/.cda-ready"
  fi
  exec 9>&-
fi

[ -z "$exe" ] || exec wine "$exe" "$@"

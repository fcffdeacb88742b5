#!/usr/bin/env bash
# Removes what `make install` installed, as the install manifest of that build lists it,
# under the same DESTDIR (from the environment, as `make install` took it), and the
# project's own folders (the libdir's cda-play/, share/doc/cda-play) once they are empty;
# nothing else.
# Usage: [DESTDIR=DIR] uninstall.sh MANIFEST
set -euo pipefail
manifest=$1 destdir=${DESTDIR:-}
[ -f "$manifest" ] || { echo "uninstall: no $manifest: nothing was installed from this build" >&2; exit 1; }
# The manifest's last line has no line end.
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  # CMake lists the paths without DESTDIR; should a version list them with it, it is not
  # added twice.
  [ -z "$destdir" ] || [[ "$file" == "$destdir"/* ]] || file=$destdir$file
  rm -f -- "$file"
  dir=$(dirname -- "$file")
  # The project's own folders; PREFIX/bin, the libdir and share/man belong to others too.
  case "$dir" in
    */lib/cda-play | */lib/*/cda-play | */share/doc/cda-play)
      [ ! -d "$dir" ] || rmdir --ignore-fail-on-non-empty -- "$dir" ;;
  esac
  echo "removed $file"
done <"$manifest"

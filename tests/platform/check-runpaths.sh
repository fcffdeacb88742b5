#!/usr/bin/env bash
# No built program or library makes the loader search the current directory: an empty entry
# of an RPATH or RUNPATH (a leading or trailing ':', or '::') is read as it, so a library
# planted where the program runs would be loaded in place of the real one.
#   check-runpaths.sh READELF FILE...
set -euo pipefail
readelf=$1
shift
status=0
for file in "$@"; do
  paths=$("$readelf" -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  while IFS= read -r path; do
    [ -n "$path" ] || continue
    case ":$path:" in
    *::*) echo "check-runpaths: $file searches the working directory: '$path'" >&2; status=1 ;;
    esac
  done <<<"$paths"
done
exit $status

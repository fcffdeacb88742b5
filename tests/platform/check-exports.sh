#!/usr/bin/env bash
# The shipped device layer exports no test double: the in-memory drive and its pattern disc
# live in the tests' own library.
#   check-exports.sh nm LIBRARY             a native shared library (nm -DC)
#   check-exports.sh objdump DLL OBJDUMP    a Windows DLL (its export table)
set -euo pipefail
kind=$1 library=$2
case "$kind" in
nm) exports=$(nm -DC --defined-only "$library") ;;
objdump) exports=$("$3" -p "$library" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | c++filt) ;;
*) echo "usage: $0 nm LIBRARY | objdump DLL OBJDUMP" >&2; exit 2 ;;
esac
[ -n "$exports" ] || { echo "check-exports: no exports read from $library" >&2; exit 1; }
grep -q "open_drive" <<<"$exports" || { echo "check-exports: $library exports no open_drive: not read right" >&2; exit 1; }
if doubles=$(grep -E "memory_drive|make_pattern_disc|pattern_byte|drive_call" <<<"$exports"); then
  echo "check-exports: $library exports test doubles:" >&2
  echo "$doubles" >&2
  exit 1
fi

#!/usr/bin/env bash
# Fails when a program under test imports a C library entry point that reaches a CD device
# (ioctl, the stat family, under any alias) and the emulated drive does not define it for
# that program's architecture: the program would bypass the emulation, and its tests would
# test nothing.
# Usage: check-coverage.sh EMULATOR_DIR BINARY...  (EMULATOR_DIR holds lib/<multiarch>/)
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 EMULATOR_DIR BINARY..." >&2; exit 2; }
dir=$1
shift

# statfs and statvfs tell about a file system, not a device: not among them.
reaching='ioctl|^_*[fl]?x?stat(at)?(64)?(_time64)?$|^statx$'

status=0
for binary in "$@"; do
  if [ ! -f "$binary" ]; then
    echo "check-coverage: no such binary: $binary" >&2
    status=1
    continue
  fi
  case $(od -An -tx1 -j4 -N1 "$binary" | tr -d ' ') in
    01) arch=i386-linux-gnu ;;
    02) arch=x86_64-linux-gnu ;;
    *) echo "check-coverage: $binary: not an ELF file" >&2; status=1; continue ;;
  esac
  library=$dir/lib/$arch/libcda-cd-emulator.so
  if [ ! -f "$library" ]; then
    echo "check-coverage: no $arch build of the emulator for $binary ($library)" >&2
    status=1
    continue
  fi
  defined=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort -u)
  imported=$(nm -D --undefined-only "$binary" | awk '{print $NF}' | sed 's/@.*//' | grep -E "$reaching" | sort -u || true)
  if [ -z "$imported" ]; then
    echo "$binary: none"
    continue
  fi
  missing=$(comm -23 <(echo "$imported") <(echo "$defined"))
  if [ -n "$missing" ]; then
    echo "check-coverage: $binary imports what the emulated drive does not serve: $(echo $missing)" >&2
    status=1
  else
    echo "$binary: $(echo $imported)"
  fi
done
exit "$status"

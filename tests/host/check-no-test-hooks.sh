#!/usr/bin/env bash
# The shipped libraries export none of the reference host's test hooks: those are in the
# test build of the host's libraries alone, which must export every one of them (so the
# check is seen to read the tables right).
#   check-no-test-hooks.sh nm --hooked LIBRARY... --shipped LIBRARY...
#   check-no-test-hooks.sh objdump OBJDUMP --shipped DLL...
set -euo pipefail
hooks=(host_fail_packet_allocations host_fail_frame_allocations host_reset_registrations
       host_live_allocations host_on_reset_registrations)
kind=$1; shift
objdump=
if [ "$kind" = objdump ]; then objdump=$1; shift; fi
exports_of() {
  case "$kind" in
  nm) nm -D --defined-only "$1" | awk '{ print $NF }' ;;
  objdump) "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '{ print $NF }' ;;
  *) echo "usage: $0 nm --hooked LIB... --shipped LIB... | objdump OBJDUMP --shipped DLL..." >&2; exit 2 ;;
  esac
}
hooked=() shipped=() list=
for arg; do
  case "$arg" in
  --hooked|--shipped) list=${arg#--} ;;
  *) [ "$list" = hooked ] && hooked+=("$arg") || shipped+=("$arg") ;;
  esac
done
[ ${#shipped[@]} -gt 0 ] || { echo "check-no-test-hooks: no shipped library named" >&2; exit 2; }

if [ ${#hooked[@]} -gt 0 ]; then
  all=$(for lib in "${hooked[@]}"; do exports_of "$lib"; done)
  for hook in "${hooks[@]}"; do
    grep -qx "$hook" <<<"$all" || { echo "check-no-test-hooks: the test build lacks $hook: not read right" >&2; exit 1; }
  done
fi
status=0
for lib in "${shipped[@]}"; do
  exports=$(exports_of "$lib")
  [ -n "$exports" ] || { echo "check-no-test-hooks: no exports read from $lib" >&2; exit 1; }
  for hook in "${hooks[@]}"; do
    if grep -qx "$hook" <<<"$exports"; then
      echo "check-no-test-hooks: $lib exports the test hook $hook" >&2
      status=1
    fi
  done
done
exit $status

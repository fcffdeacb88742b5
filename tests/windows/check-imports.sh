#!/usr/bin/env bash
# Checks the export and import tables of the Windows module against what it must bind to:
# plugin_open alone, at ordinal 1; from the host's libraries the six functions, three of
# them by the ordinals of the host's build; from kernel32 the three device calls and what
# the C runtime start-up of every mingw-w64 DLL takes; the C runtime msvcrt.dll; and no
# other DLL (no runtime DLL of the compiler).
# Usage: check-imports.sh OBJDUMP MODULE
set -euo pipefail
objdump=$1 module=$2

# One line per import: "dll name" by name, "dll @N" by ordinal alone.
expected_imports='avcodec.dll avcodec_alloc_frame
avcodec.dll register_avcodec
avformat.dll @22
avformat.dll @36
avformat.dll @242
avformat.dll av_new_stream
kernel32.dll CloseHandle
kernel32.dll CreateFileA
kernel32.dll DeviceIoControl
kernel32.dll DeleteCriticalSection
kernel32.dll EnterCriticalSection
kernel32.dll FreeLibrary
kernel32.dll GetLastError
kernel32.dll GetModuleHandleA
kernel32.dll GetProcAddress
kernel32.dll InitializeCriticalSection
kernel32.dll LeaveCriticalSection
kernel32.dll LoadLibraryA
kernel32.dll Sleep
kernel32.dll TlsGetValue
kernel32.dll VirtualProtect
kernel32.dll VirtualQuery'
# msvcrt.dll is the C runtime of the module and of libdca inside it: any of its functions.
runtime_dll=msvcrt.dll
# "ordinal name", one line per export.
expected_exports='1 plugin_open'

tables=$("$objdump" -p "$module")

# Member lines are "vma hint name"; an import by ordinal alone has the vma's top bit set
# and "<none>" for a name, its ordinal in the second column.
actual=$(awk '
  /^The Import Tables/ { in_imports = 1; next }
  /^The Export Tables/ || /^PE File Base Relocations/ { in_imports = 0 }
  in_imports && /DLL Name:/ { dll = tolower($3); dlls[dll] = 1; next }
  in_imports && dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ {
    if ($3 == "<none>") print dll " @" $2; else print dll " " $3
  }
  END { for (d in dlls) print "dll " d }' <<<"$tables" | sort)

want=$( (printf '%s\n' "$expected_imports"; printf '%s\n' "$expected_imports" | awk '{print "dll " $1}';
         echo "dll $runtime_dll") | sort -u)
got=$(grep -v "^$runtime_dll " <<<"$actual" | sort -u)
grep -q "^$runtime_dll " <<<"$actual" || { echo "check-imports: nothing imported from $runtime_dll" >&2; exit 1; }

status=0
if [ "$got" != "$want" ]; then
  echo "check-imports: the import table of $module differs (- expected, + found):" >&2
  diff <(echo "$want") <(echo "$got") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' >&2 || true
  status=1
fi

# The export address table gives each ordinal ("[i] +base[N]"), the name table each name
# with the address table's index ("[i] name"), which is the ordinal less the base.
exports=$(awk '
  /^Export Address Table -- Ordinal Base/ { in_addresses = 1; next }
  /^\[Ordinal\/Name Pointer\] Table/ { in_addresses = 0; in_names = 1; next }
  /^$/ { in_names = 0 }
  in_addresses && /\+base\[/ {
    match($0, /\[ *[0-9]+\]/); i = substr($0, RSTART + 1, RLENGTH - 2) + 0
    match($0, /\+base\[ *[0-9]+\]/); ordinal[i] = substr($0, RSTART + 6, RLENGTH - 7) + 0
    next
  }
  in_names && match($0, /^\t\[ *[0-9]+\] /) {
    i = substr($0, 3, RLENGTH - 4) + 0; named[i] = 1; print ordinal[i], substr($0, RLENGTH + 1)
  }
  END { for (i in ordinal) if (!(i in named)) print ordinal[i], "<none>" }' <<<"$tables" | sort)
if [ "$exports" != "$expected_exports" ]; then
  echo "check-imports: the export table of $module differs (- expected, + found):" >&2
  diff <(echo "$expected_exports") <(echo "$exports") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' >&2 || true
  status=1
fi
[ "$status" = 0 ] && echo "check-imports: $module binds exactly as expected"
exit "$status"

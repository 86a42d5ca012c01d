#!/usr/bin/env bash
# Checks without running them that programs and libraries of a Windows build
# import only libraries the loader always takes from the system folder
# (Windows' KnownDLLs): an import is loaded before a program can restrict
# where libraries are searched, and any other library would be searched
# first in the program's folder. The others are loaded at run time from the
# system folder (platform/system_library_win32.h).
# Usage: inspect_imports.sh <x86|x64> FILE...
set -euo pipefail
arch=$1
shift
case $arch in
  x86) objdump=i686-w64-mingw32-objdump ;;
  x64) objdump=x86_64-w64-mingw32-objdump ;;
  *) echo "unknown arch $arch"; exit 2 ;;
esac
known=(advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll
  imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll
  oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll
  user32.dll wldap32.dll ws2_32.dll ntdll.dll)
is_known() { local k; for k in "${known[@]}"; do [ "$k" = "$1" ] && return 0; done; return 1; }
status=0
for file in "$@"; do
  [ -f "$file" ] || { echo "FAIL: $file not built"; status=1; continue; }
  mapfile -t names < <("$objdump" -p "$file" | sed -n 's/.*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u)
  ((${#names[@]})) || { echo "FAIL: $file: no imports found"; status=1; continue; }
  others=()
  for name in "${names[@]}"; do is_known "$name" || others+=("$name"); done
  if ((${#others[@]})); then
    echo "FAIL: $(basename "$file") imports ${others[*]}"
    status=1
  else
    echo "$(basename "$file"): imports ${names[*]}"
  fi
done
exit $status

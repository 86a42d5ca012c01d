#!/usr/bin/env bash
# Inspects a built Sign.dll without running it: the right PE flavour, a DLL,
# exactly the two exports at ordinals 1 and 2 under their plain names (and
# __stdcall on x86),
# imports from Windows system DLLs that the loader always takes from the
# system folder only ("wintrust.dll" and "crypt32.dll" are loaded from there
# at run time, never imported: an import of theirs would be searched in the
# folder of the program that loads the DLL first), and the version resource
# with both string tables.
# Usage: inspect_dll.sh <x86|x64> <Sign.dll>
set -euo pipefail
arch=$1 dll=$2
case $arch in
  x86) prefix=i686-w64-mingw32 format=pei-i386 ;;
  x64) prefix=x86_64-w64-mingw32 format=pei-x86-64 ;;
  *) echo "unknown arch $arch"; exit 2 ;;
esac
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$dll" ] || fail "$dll not built (scripts/build.sh $arch)"

dump=$("$prefix-objdump" -p "$dll" 2>&1) || fail "not a $format image"
"$prefix-objdump" -f "$dll" | grep -q "file format $format" || fail "not $format"
chars=$(sed -n 's/^Characteristics 0x\([0-9a-f]*\).*/\1/p' <<<"$dump")
(((0x$chars & 0x2000) != 0)) || fail "not a DLL (characteristics 0x$chars)"

# Exports: the address table has two entries, ordinal base 1, and the name
# table maps the two names in order.
grep -Eq "^\s*Export Address Table\s+00000002$" <<<"$dump" || fail "export count is not 2"
grep -q "Ordinal Base 1" <<<"$dump" || fail "ordinal base is not 1"
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^\s*\[\s*[0-9]+\]' |
  sed -E 's/^\s*\[\s*([0-9]+)\]\s+/\1 /')
expected=$'0 CheckFileSign_Com\n1 CheckFileSign_Own'
[ "$names" = "$expected" ] || fail "export names: $names"
# (objdump prints each name with its ordinal less the base.)
slots=$(sed -n '/Export Address Table -- Ordinal Base/,/^$/p' <<<"$dump" | grep -c 'Export RVA')
[ "$slots" = 2 ] || fail "export slots: $slots"

# On x86 the exports are __stdcall: each returns with "ret $0xc", taking its
# three 4-byte arguments off the stack.
if [ "$arch" = x86 ]; then
  base=$(sed -n 's/^ImageBase\s*\([0-9a-fA-F]*\)/\1/p' <<<"$dump")
  for rva in $(sed -n 's/.*+base\[ *[0-9]*\] *\([0-9a-fA-F]*\) Export RVA.*/\1/p' <<<"$dump"); do
    start=$((0x$base + 0x$rva))
    ret=$("$prefix-objdump" -d --start-address=$start --stop-address=$((start + 0x100)) "$dll" |
      grep -m1 -E '\sret' || true)
    grep -q 'ret *\$0xc' <<<"$ret" || fail "export at RVA 0x$rva does not return as __stdcall: $ret"
  done
fi

# Imports: system DLLs the loader always takes from the system folder only.
allowed='^(KERNEL32|USER32|ADVAPI32|msvcrt|ntdll)\.dll$'
imports=$(grep 'DLL Name:' <<<"$dump" | sed 's/.*DLL Name: //')
[ -n "$imports" ] || fail "no imports found"
while read -r name; do
  grep -Eiq "$allowed" <<<"$name" || fail "imports $name"
done <<<"$imports"

# Version resource.
rc=$("$prefix-windres" -i "$dll" -O rc)
for want in 'FILEVERSION 1, 2, 0, 1' 'PRODUCTVERSION 1, 2, 0, 1' 'BLOCK "040904b0"' \
  'BLOCK "080404b0"' 'VALUE "FileDescription", "Sign"' 'VALUE "Comments", "Sign"' \
  'VALUE "InternalName", "Sign.dll"' 'VALUE "OriginalFilename", "Sign.dll"' \
  'VALUE "Translation", 0x409, 1200, 0x804, 1200'; do
  grep -qF "$want" <<<"$rc" || fail "version resource lacks: $want"
done
[ "$(grep -cF 'VALUE "FileVersion", "1.2.0.1"' <<<"$rc")" = 2 ] || fail "FileVersion string in both tables"

echo "PASS: $dll ($format, exports CheckFileSign_Com @1 and CheckFileSign_Own @2, imports: $(echo $imports))"

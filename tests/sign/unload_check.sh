#!/usr/bin/env bash
# Sign.dll (x64) leaves nothing of itself in its caller once unloaded: under
# Wine, the checker loads it, calls both exports on a signed image, an
# unsigned one, a plain text file and an unsigned image listed in a catalog
# (the last two reach the catalog search and its guarded reads), unloads it,
# then throws and catches a C++ exception and takes an access violation in
# its own handler; twenty rounds.
# Usage: unload_check.sh <Sign.dll> <sign_unload_check.exe> <make_catalog.exe> <fixtures dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dll=$1 checker=$2 catalog_tool=$3
fx=$(cd "$4" && pwd)
[ -f "$fx/stamp" ] || { echo "FAIL: no fixtures in $fx"; exit 1; }

work=$(mktemp -d /tmp/tv-unload.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

win() { echo "Z:$1" | tr / '\\'; }

# The listed image differs from pe32.exe in one code byte, so only the
# catalog made below lists it.
cp "$fx/pe32.exe" "$work/listed.exe"
printf '\x01' | dd of="$work/listed.exe" bs=1 seek=$((0x200)) conv=notrunc status=none
cmp -s "$fx/pe32.exe" "$work/listed.exe" && { echo "FAIL: listed.exe equals pe32.exe"; exit 1; }
printf 'plain text, no image here\n' > "$work/plain.txt"

/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
wineserver -w
"$here/add_root.sh" "$work" "$fx/root.der" >/dev/null

sys32=$WINEPREFIX/drive_c/windows/system32
catroot=$(find "$sys32" -maxdepth 1 -iname catroot -print -quit)
catdir=${catroot:-$sys32/CatRoot}/{F750E6C3-38EE-11D1-85E5-00C04FC295EE}
mkdir -p "$catdir"
/usr/lib/wine/wine64 "$catalog_tool" "$(win "$catdir/test.cat")" "$(win "$work/listed.exe")" >/dev/null

cp "$dll" "$work/Sign.dll"
# Cases: path, CheckFileSign_Com result, CheckFileSign_Own result. Wine's
# route does not read the own route's catalog folder (see wine_check.sh).
/usr/lib/wine/wine64 "$checker" "$(win "$work/Sign.dll")" 20 \
  "$(win "$fx/sha1-leaf.exe")" 1 1 \
  "$(win "$fx/pe32.exe")" 0 0 \
  "$(win "$work/plain.txt")" 0 0 \
  "$(win "$work/listed.exe")" 0 1 > "$work/out.txt" 2>&1 && status=0 || status=$?
cat "$work/out.txt"
if [ "$status" -ne 0 ] || ! grep -q '^PASS' "$work/out.txt"; then
  echo "FAIL: the checker ended with status $status"
  exit 1
fi

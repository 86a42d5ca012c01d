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
# shellcheck source-path=SCRIPTDIR source=wine_prefix.sh
. "$here/wine_prefix.sh"
dll=$1 checker=$2 catalog_tool=$3
tv_fresh_prefix unload "$4"

# The listed image differs from pe32.exe in one code byte, so only the
# catalog made below lists it.
cp "$fx/pe32.exe" "$work/listed.exe"
tv_patch_byte "$work/listed.exe" $((0x200))
printf 'plain text, no image here\n' > "$work/plain.txt"

tv_boot_prefix "$fx/root.der" >/dev/null
tv_system_catalog "$catalog_tool" "$work/listed.exe"

cp "$dll" "$work/Sign.dll"
# Cases: path, CheckFileSign_Com result, CheckFileSign_Own result. Wine's
# route does not read the own route's catalog folder (see wine_check.sh).
"$(sh "$(dirname "${BASH_SOURCE[0]}")/../wine/loader.sh" "$checker")" "$checker" "$(win "$work/Sign.dll")" 20 \
  "$(win "$fx/sha1-leaf.exe")" 1 1 \
  "$(win "$fx/pe32.exe")" 0 0 \
  "$(win "$work/plain.txt")" 0 0 \
  "$(win "$work/listed.exe")" 0 1 > "$work/out.txt" 2>&1 && status=0 || status=$?
cat "$work/out.txt"
if [ "$status" -ne 0 ] || ! grep -q '^PASS' "$work/out.txt"; then
  echo "FAIL: the checker ended with status $status"
  exit 1
fi

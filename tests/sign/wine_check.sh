#!/usr/bin/env bash
# Checks Sign.dll (x64) under Wine in a fresh prefix whose registry ROOT
# store holds the test root: the checker program loads the DLL and compares
# each export's answer for signed, unsigned, tampered and missing files.
# osslsigncode's verdict on the same files is checked alongside.
# Usage: wine_check.sh <Sign.dll> <sign_dll_check.exe> [--own]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dll=$1 checker=$2 own=${3:-}

work=$(mktemp -d /tmp/tv-sign.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

"$here/make_fixtures.sh" "$work/files" "$checker"
files=$work/files

# What an independent verifier says about the same files.
osslsigncode verify -CAfile "$files/root.pem" -in "$files/signed.exe" >/dev/null ||
  { echo "FAIL: osslsigncode rejects signed.exe"; exit 1; }
if osslsigncode verify -CAfile "$files/root.pem" -in "$files/tampered.exe" >/dev/null 2>&1; then
  echo "FAIL: osslsigncode accepts tampered.exe"; exit 1
fi

/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
wineserver -w
thumb=$("$here/add_root.sh" "$files/root.der" "$work")

win() { echo "Z:$1" | tr / '\\'; }
cp "$dll" "$work/Sign.dll"
/usr/lib/wine/wine64 "$checker" "$(win "$work/Sign.dll")" "$(cat "$files/signer.txt")" \
  "$(win "$files/unsigned.exe")" "$(win "$files/signed.exe")" "$(win "$files/tampered.exe")" \
  "$(win "$files/missing.exe")" --root "$thumb" $own

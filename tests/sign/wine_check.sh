#!/usr/bin/env bash
# Checks Sign.dll (x64) under Wine, in a fresh prefix whose registry ROOT
# store holds the test roots and whose ANSI code page is 936 (GBK): the
# checker program loads the DLL and compares each export's answer on the
# signing fixtures (tests/signing), and on variants made here, with the
# table below. For every file the table expects CheckFileSign_Com to judge,
# osslsigncode's verdict must be the same.
# Usage: wine_check.sh <Sign.dll> <sign_dll_check.exe> <fixtures dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dll=$1 checker=$2 fx=$3
[ -f "$fx/stamp" ] || { echo "FAIL: no fixtures in $fx"; exit 1; }

work=$(mktemp -d /tmp/tv-sign.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

# Variants of a signed image: one code byte changed (the image digest no
# longer matches), and the CheckSum field changed (left out of the digest,
# so the signature still holds).
patch_byte() {  # file, offset
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
cp "$fx/sha1-leaf.exe" "$work/tampered.exe"
patch_byte "$work/tampered.exe" $((0x200))      # first byte of .text
cp "$fx/sha1-leaf.exe" "$work/checksum.exe"
patch_byte "$work/checksum.exe" $((0x80 + 88))  # CheckSum

upper_hex() { printf '%s' "$1" | tr a-z A-Z | od -An -v -tx1 | tr -d ' \n'; }
gbk_hex() { printf '%s' "$1" | iconv -f UTF-8 -t GBK | od -An -v -tx1 | tr -d ' \n'; }
win() { echo "Z:$1" | tr / '\\'; }

cat "$fx/root.pem" "$fx/root-e3.pem" > "$work/roots.pem"
table=$work/table.txt
: > "$table"
row() {  # label, export, unix path ("" for an empty path), result, status, name hex or -
  local path=""
  [ -n "$3" ] && path=$(win "$3")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$path" "$4" "$5" "$6" >> "$table"
  if [ "$2" = Com ] && [ -f "$3" ] && [ "$4" = 1 -o -n "${ossl_judges:-}" ]; then
    local verdict=0
    osslsigncode verify -CAfile "$work/roots.pem" -in "$3" >/dev/null 2>&1 && verdict=1
    [ "$verdict" = "$4" ] || { echo "FAIL: osslsigncode says $verdict for $1"; exit 1; }
  fi
}

signer=$(upper_hex "Torvane Test Signer")
row "SHA-1, chain of one"           Com "$fx/sha1-leaf.exe"     1 0 "$signer"
row "MD5, chain of one"             Com "$fx/md5-leaf.exe"      1 0 "$signer"
row "SHA-1 through an intermediate" Com "$fx/sha1-chain.exe"    1 0 "$(upper_hex "Torvane Chain Signer")"
row "MD5 through an intermediate"   Com "$fx/md5-chain.exe"     1 0 "$(upper_hex "Torvane Chain Signer")"
row "PE32+ through an intermediate" Com "$fx/sha1-chain64.exe"  1 0 "$(upper_hex "Torvane Chain Signer")"
row "root carried in the signature" Com "$fx/sha1-full.exe"     1 0 "$(upper_hex "Torvane Chain Signer")"
row "root with exponent 3"          Com "$fx/sha1-e3.exe"       1 0 "$(upper_hex "Torvane E3 Signer")"
row "BMPString name, GBK delivery"  Com "$fx/sha1-v1.exe"       1 0 "$(gbk_hex "托瓦测试签名")"
row "CheckSum changed"              Com "$work/checksum.exe"    1 0 "$signer"
ossl_judges=1
row "one code byte changed"         Com "$work/tampered.exe"    0 0 -
row "unsigned PE32"                 Com "$fx/pe32.exe"          0 0 -
row "unsigned PE32+"                Com "$fx/pe64.exe"          0 0 -
ossl_judges=
row "missing file"                  Com "$work/missing.exe"     0 0 -
row "empty path"                    Com ""                      0 0 -
row "path of 260 characters"        Com "/$(printf "a%.0s" {1..257})" 0 0 -
row "missing file"                  Own "$work/missing.exe"     0 0 -
row "empty path"                    Own ""                      0 0 -

/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
wineserver -w
roots=()
for thumb in $("$here/add_root.sh" "$work" "$fx/root.der" "$fx/root-e3.der"); do
  roots+=(--root "$thumb")
done

cp "$dll" "$work/Sign.dll"
/usr/lib/wine/wine64 "$checker" "$(win "$work/Sign.dll")" "$(win "$table")" "${roots[@]}"

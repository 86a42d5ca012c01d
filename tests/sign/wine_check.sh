#!/usr/bin/env bash
# Checks Sign.dll (x64) under Wine, in a fresh prefix whose registry ROOT
# store holds the test roots and whose ANSI code page is 936 (GBK): the
# checker program loads the DLL and compares each export's answer on the
# signing fixtures (tests/signing), and on variants made here, with the
# table below: result, status word and all 520 bytes of the name. Where
# Wine's trust provider can judge a file, CheckFileSign_Com,
# CheckFileSign_Own and `osslsigncode verify` give the same answer; the
# cases where they cannot are listed with their reasons further down.
# One prefix, a few seconds after its first start.
# Usage: wine_check.sh <Sign.dll> <sign_dll_check.exe> <make_catalog.exe> <fixtures dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=wine_prefix.sh
. "$here/wine_prefix.sh"
# shellcheck source-path=SCRIPTDIR source=../signing/signing_lib.sh
. "$here/../signing/signing_lib.sh"
dll=$1 checker=$2 catalog_tool=$3
tv_fresh_prefix sign "$4"

# Variants of a signed image: one code byte changed (the image digest no
# longer matches), the CheckSum field changed (left out of the digest, so
# the signature still holds), one byte appended after the certificate table.
# Unsigned images: one that the catalog below lists and one it does not.
# An empty file. A signature whose root is in no store.
cp "$fx/sha1-leaf.exe" "$work/tampered.exe"
tv_patch_byte "$work/tampered.exe" $((0x200))      # first byte of .text
cp "$fx/sha1-leaf.exe" "$work/checksum.exe"
tv_patch_byte "$work/checksum.exe" $((0x80 + 88))  # CheckSum
cp "$fx/sha1-leaf.exe" "$work/appended.exe"
printf '\0' >> "$work/appended.exe"
cp "$fx/pe32.exe" "$work/listed.exe"
tv_patch_byte "$work/listed.exe" $((0x200))        # not the same file as pe32.exe
: > "$work/empty.exe"
(
  cd "$work"
  export OPENSSL_CONF=$fx/openssl.cnf TV_STRING_MASK=utf8only
  for k in stray-root stray; do tv_key $k 2048; done
  tv_self_signed stray-root "Torvane Stray Root"
  tv_issue stray "Torvane Stray Signer" stray-root leaf sha1 0x5172A7
  tv_sign stray.exe "$fx/pe32.exe" sha1 stray stray-root
)

upper_hex() { printf '%s' "$1" | tr a-z A-Z | od -An -v -tx1 | tr -d ' \n'; }
gbk_hex() { printf '%s' "$1" | iconv -f UTF-8 -t GBK | od -An -v -tx1 | tr -d ' \n'; }

cat "$fx/root.pem" "$fx/root-e3.pem" > "$work/roots.pem"
table=$work/table.txt
: > "$table"
row() {  # label, export, unix path ("" for an empty path), result, status, name hex or -
  local path=""
  [ -n "$3" ] && path=$(win "$3")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$path" "$4" "$5" "$6" >> "$table"
}
ossl() {  # label, unix path, expected verdict (1 verified, 0 not)
  local verdict=0
  osslsigncode verify -CAfile "$work/roots.pem" -in "$2" >/dev/null 2>&1 && verdict=1
  [ "$verdict" = "$3" ] || { echo "FAIL: osslsigncode says $verdict for $1"; exit 1; }
}
# Files that Wine's trust provider can judge: both exports and osslsigncode
# give the same answer.
both() {  # label, unix path, result, name hex or -
  row "$1" Com "$2" "$3" 0 "$4"
  row "$1" Own "$2" "$3" 0 "$4"
  ossl "$1" "$2" "$3"
}

signer=$(upper_hex "Torvane Test Signer")
chain=$(upper_hex "Torvane Chain Signer")
both "SHA-1, chain of one"           "$fx/sha1-leaf.exe"    1 "$signer"
both "MD5, chain of one"             "$fx/md5-leaf.exe"     1 "$signer"
both "PE32+, MD5, chain of one"      "$fx/md5-leaf64.exe"   1 "$signer"
both "SHA-1 through an intermediate" "$fx/sha1-chain.exe"   1 "$chain"
both "MD5 through an intermediate"   "$fx/md5-chain.exe"    1 "$chain"
both "PE32+ through an intermediate" "$fx/sha1-chain64.exe" 1 "$chain"
both "root carried in the signature" "$fx/sha1-full.exe"    1 "$chain"
both "root with exponent 3"          "$fx/sha1-e3.exe"      1 "$(upper_hex "Torvane E3 Signer")"
both "signer without key ids"        "$fx/sha1-noki.exe"    1 "$(upper_hex "Torvane No KeyId")"
both "signer cert signed with MD5"   "$fx/sha1-md5cert.exe" 1 "$(upper_hex "Torvane MD5 Cert")"
both "BMPString name, GBK delivery"  "$fx/sha1-v1.exe"      1 "$(gbk_hex "托瓦测试签名")"
both "CheckSum changed"              "$work/checksum.exe"   1 "$signer"
# Also listed by the catalog: a signature that fails is not rescued by it.
both "one code byte changed"         "$work/tampered.exe"   0 -
both "unsigned PE32, in no catalog"  "$fx/pe32.exe"         0 -
both "unsigned PE32+, in no catalog" "$fx/pe64.exe"         0 -
both "empty file"                    "$work/empty.exe"      0 -
row "missing file"                  Com "$work/missing.exe" 0 0 -
row "missing file"                  Own "$work/missing.exe" 0 0 -
row "empty path"                    Com ""                  0 0 -
row "empty path"                    Own ""                  0 0 -
row "path of 260 characters"        Com "/$(printf "a%.0s" {1..257})" 0 0 -

# A byte appended after the certificate table: no route accepts the
# signature. The own route finds no usable table, searches the catalogs,
# which cannot list such an image, and says so with status 5.
row "byte after certificate table"  Com "$work/appended.exe" 0 0 -
row "byte after certificate table"  Own "$work/appended.exe" 0 5 -
ossl "byte after certificate table"     "$work/appended.exe" 0
both "root in no store, carried"     "$work/stray.exe"      0 -

# The one case where the routes cannot agree: an unsigned file listed in a
# catalog. The own route finds it in the system catalog folder and answers
# "MICROSOFT CORPORATION" with status 1, whoever signed the catalog. Wine's
# route cannot be given the same catalog: its catalog administrator reads
# another folder, and there it would take the member by the plain SHA-1 of
# the file but then check the catalog's own signature chain at the signing
# time, which needs a timestamp countersignature; the catalogs made here
# carry stand-in certificates and no such signature. Worse, Wine 8 crashes
# (a null read in CryptCATEnumerateMember) on a catalog whose members carry
# no attributes, as these do, so the catalog goes only into the own route's
# folder and the system route answers 0. osslsigncode knows no catalogs and
# says unsigned.
row "unsigned, listed in a catalog" Com "$work/listed.exe"   0 0 -
row "unsigned, listed in a catalog" Own "$work/listed.exe"   1 1 "$(upper_hex "MICROSOFT CORPORATION")"
ossl "unsigned, listed in a catalog"    "$work/listed.exe"   0

roots=()
for thumb in $(tv_boot_prefix "$fx/root.der" "$fx/root-e3.der"); do
  roots+=(--root "$thumb")
done

# One catalog listing the catalog case and the tampered image, in the
# folder the own route searches (only there: see above).
tv_system_catalog "$catalog_tool" "$work/listed.exe" "$work/tampered.exe"

cp "$dll" "$work/Sign.dll"
"$(sh "$(dirname "${BASH_SOURCE[0]}")/../wine/loader.sh" "$checker")" "$checker" "$(win "$work/Sign.dll")" "$(win "$table")" "${roots[@]}"

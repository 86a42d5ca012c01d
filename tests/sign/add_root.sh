#!/usr/bin/env bash
# Adds DER certificates to the ROOT store of the current Wine prefix's
# registry, the way the system stores them: a key named by the SHA-1
# thumbprint holding a "Blob" of serialized properties. The one property
# written is the certificate itself (id 0x20); the field after the id, read
# as an encoding type, is 1 so readers that skip type 0 take it.
# Prints the thumbprints, one a line.
# Usage: add_root.sh <work dir> <cert.der>...
set -euo pipefail
work=$1
shift
hex() { od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }
le32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4,\3,\2,\1/'; }
reg=$work/roots.reg
printf 'REGEDIT4\r\n' > "$reg"
for der in "$@"; do
  thumb=$(openssl x509 -inform DER -in "$der" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
  {
    printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\ROOT\\Certificates\\%s]\r\n' "$thumb"
    printf '"Blob"=hex:20,00,00,00,01,00,00,00,%s,%s\r\n' "$(le32 "$(stat -c %s "$der")")" "$(hex < "$der")"
  } >> "$reg"
  echo "$thumb"
done
"$(sh "$(dirname "${BASH_SOURCE[0]}")/../wine/loader.sh")" reg import "Z:$(echo "$reg" | tr / '\\')" >/dev/null 2>&1

#!/usr/bin/env bash
# Adds a DER certificate to the ROOT store of the current Wine prefix's
# registry, the way the system stores it: a key named by the SHA-1
# thumbprint holding a "Blob" of serialized properties. The one property
# written is the certificate itself (id 0x20); the field after the id, read
# as an encoding type, is 1 so readers that skip type 0 take it.
# Usage: add_root.sh <cert.der> <work dir>
set -euo pipefail
der=$1 work=$2
thumb=$(openssl x509 -inform DER -in "$der" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
len=$(stat -c %s "$der")
hex() { od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }
le32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4,\3,\2,\1/'; }
blob="20,00,00,00,01,00,00,00,$(le32 "$len"),$(hex < "$der")"
{
  printf 'REGEDIT4\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\ROOT\\Certificates\\%s]\r\n' "$thumb"
  printf '"Blob"=hex:%s\r\n' "$blob"
} > "$work/root.reg"
/usr/lib/wine/wine64 reg import "Z:$(echo "$work/root.reg" | tr / '\\')" >/dev/null 2>&1
wineserver -w
echo "$thumb"

#!/usr/bin/env bash
# Makes the files the library is checked on, in <dir>:
#   root.pem/.der      a self-signed test root
#   signed.exe         <pe> signed with SHA-1 by a leaf of that root
#   tampered.exe       signed.exe with one byte of its code changed
#   unsigned.exe       <pe> as it is
#   signer.txt         the leaf's common name
# Usage: make_fixtures.sh <dir> <pe>
set -euo pipefail
dir=$1 pe=$2
mkdir -p "$dir"
cd "$dir"

signer="Acme Test Signer, Unit 7"  # the comma makes the X.500 text quote it
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 3650 -sha256 \
  -subj "/CN=Sign Test Root/O=Sign Tests" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
  2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr -sha256 \
  -subj "/O=Sign Tests/CN=$signer" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
  > leaf.ext
openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key -CAcreateserial -out leaf.pem \
  -days 3650 -sha256 -extfile leaf.ext 2>/dev/null
openssl x509 -in root.pem -outform DER -out root.der
printf '%s' "$signer" > signer.txt

cp "$pe" unsigned.exe
osslsigncode sign -certs leaf.pem -key leaf.key -h sha1 -in unsigned.exe -out signed.exe >/dev/null

# One byte of the first section (file offset 0x400) changed: the image
# digest no longer matches.
cp signed.exe tampered.exe
byte=$(od -An -tu1 -j 1024 -N1 signed.exe | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
  dd of=tampered.exe bs=1 seek=1024 count=1 conv=notrunc status=none

#!/usr/bin/env bash
# Makes real Authenticode fixtures with openssl and osslsigncode:
#   tests/signing/make_fixtures.sh OUTDIR
# Needs openssl, osslsigncode and python3. Takes a few seconds; everything
# it writes goes under OUTDIR (created; its old contents are replaced).
# Keys and serial numbers are fresh on every run, so tests compare against
# the .txt descriptions written beside the files, never against constants.
#
# Certificates (NAME.pem, NAME.der, NAME.key, NAME.txt description); every
# certificate is signed with sha1WithRSAEncryption unless said otherwise,
# keys are RSA 2048 with e = 65537 unless said otherwise:
#   root        self-signed CA "Torvane Test Root" (PrintableString CN), SKI, AKI keyid
#   root-e3     self-signed CA "Torvane Test Root E3", key e = 3, SKI, AKI keyid
#   inter       CA "Torvane Test Intermediate" issued by root; serial 0x8F00000001
#               (top bit set), AKI with keyid, issuer name and issuer serial
#   leaf        code signer "Torvane Test Signer" issued by root, SKI, AKI keyid
#   leaf-inter  code signer "Torvane Chain Signer" issued by inter, SKI, AKI keyid +
#               issuer name + issuer serial (the 0x82 field)
#   leaf-noki   code signer "Torvane No KeyId" issued by root: version 3 with
#               extensions but no key identifiers
#   leaf-v1     version 1 certificate (no version field, no extensions) issued by
#               root; its CN "托瓦测试签名" is a BMPString
#   leaf-e3     code signer "Torvane E3 Signer" issued by root-e3, key e = 3
#   leaf-md5    code signer "Torvane MD5 Cert" issued by root, certificate signed
#               with md5WithRSAEncryption
#
# Images: pe32.exe and pe64.exe are unsigned (tv-make-pe pe32|pe64: the tool
# built from the tests' PE image builder, at $TV_MAKE_PE). Each
# signed image SIGNED.exe comes with SIGNED.p7 (its PKCS#7 as stored in the
# certificate table), SIGNED.p7.txt (positions and values read by openssl
# asn1parse, the image digest read by osslsigncode), and SIGNED.certN.der /
# SIGNED.certN.txt for the certificates in the order the signature stores them
# (OpenSSL sorts that SET, so the order is not the -certs order):
#   name                 image  -h    signer      certificates carried
#   sha1-leaf.exe        pe32   sha1  leaf        leaf                  (chain of one)
#   md5-leaf.exe         pe32   md5   leaf        leaf                  (chain of one)
#   sha1-chain.exe       pe32   sha1  leaf-inter  leaf-inter, inter     (chain of two)
#   md5-chain.exe        pe32   md5   leaf-inter  leaf-inter, inter
#   sha1-chain64.exe     pe64   sha1  leaf-inter  leaf-inter, inter
#   md5-leaf64.exe       pe64   md5   leaf        leaf
#   sha1-full.exe        pe32   sha1  leaf-inter  leaf-inter, inter, root
#   sha1-noki.exe        pe32   sha1  leaf-noki   leaf-noki
#   sha1-v1.exe          pe32   sha1  leaf-v1     leaf-v1
#   sha1-e3.exe          pe32   sha1  leaf-e3     leaf-e3
#   sha1-md5cert.exe     pe32   sha1  leaf-md5    leaf-md5
# Trust: root.der signs everything except sha1-e3.exe, whose root is
# root-e3.der. Neither root is carried by any signature but sha1-full.exe.
set -euo pipefail

out=${1:?usage: make_fixtures.sh OUTDIR}
here=$(cd "$(dirname "$0")" && pwd)
# The build passes its tv-make-pe; by hand, the native build's is taken.
make_pe=${TV_MAKE_PE:-$here/../../dist/linux/tv-make-pe}
[ -x "$make_pe" ] || { echo "make_fixtures.sh: no tv-make-pe at $make_pe (build it or set TV_MAKE_PE)" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
cd "$out"

cat > openssl.cnf <<'CNF'
[ req ]
distinguished_name = dn
string_mask = $ENV::TV_STRING_MASK
utf8 = yes
[ dn ]
[ ca ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[ inter ]
basicConstraints = critical,CA:true,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always,issuer:always
[ leaf ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[ leaf_issuer ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always,issuer:always
[ leaf_noki ]
basicConstraints = CA:false
extendedKeyUsage = codeSigning
subjectKeyIdentifier = none
authorityKeyIdentifier = none
CNF
export OPENSSL_CONF=$out/openssl.cnf TV_STRING_MASK=utf8only

key() {  # name, exponent
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 \
    -pkeyopt rsa_keygen_pubexp:"$2" -out "$1.key" 2>/dev/null
}

finish() {  # name: DER copy and description
  openssl x509 -in "$1.pem" -outform DER -out "$1.der"
  python3 "$here/describe.py" cert "$1.der" "$1.txt"
}

self_signed() {  # name, CN, exponent
  key "$1" "$3"
  TV_STRING_MASK=default openssl req -x509 -new -key "$1.key" -sha1 -days 3650 \
    -subj "/CN=$2" -extensions ca -out "$1.pem"
  finish "$1"
}

issued() {  # name, CN, issuer, extension section (or "none"), exponent, digest, [serial]
  key "$1" "$5"
  openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr"
  local ext=(-extfile openssl.cnf -extensions "$4")
  [[ $4 == none ]] && ext=()
  local serial=(-set_serial "${7:-0x$(openssl rand -hex 8)}")
  openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" "${serial[@]}" \
    -"$6" -days 3650 "${ext[@]}" -out "$1.pem" 2>/dev/null
  finish "$1"
}

self_signed root "Torvane Test Root" 65537
self_signed root-e3 "Torvane Test Root E3" 3
issued inter "Torvane Test Intermediate" root inter 65537 sha1 0x8F00000001
issued leaf "Torvane Test Signer" root leaf 65537 sha1
issued leaf-inter "Torvane Chain Signer" inter leaf_issuer 65537 sha1
issued leaf-noki "Torvane No KeyId" root leaf_noki 65537 sha1
TV_STRING_MASK=default issued leaf-v1 "托瓦测试签名" root none 65537 sha1
issued leaf-e3 "Torvane E3 Signer" root-e3 leaf 3 sha1
issued leaf-md5 "Torvane MD5 Cert" root leaf 65537 md5

"$make_pe" pe32 pe32.exe
"$make_pe" pe64 pe64.exe

sign() {  # output, image, digest, signer, certificates...
  local name=${1%.exe} image=$2 digest=$3 signer=$4
  shift 4
  cat "$@" > "$name.chain.pem"
  osslsigncode sign -certs "$name.chain.pem" -key "$signer.key" -h "$digest" \
    -in "$image" -out "$name.exe" >/dev/null
  python3 "$here/extract_p7.py" "$name.exe" "$name.p7"
  python3 "$here/describe.py" signature "$name.p7" "$name.p7.txt" "$name.exe"
  rm "$name.chain.pem"
}

sign sha1-leaf.exe pe32.exe sha1 leaf leaf.pem
sign md5-leaf.exe pe32.exe md5 leaf leaf.pem
sign sha1-chain.exe pe32.exe sha1 leaf-inter leaf-inter.pem inter.pem
sign md5-chain.exe pe32.exe md5 leaf-inter leaf-inter.pem inter.pem
sign sha1-chain64.exe pe64.exe sha1 leaf-inter leaf-inter.pem inter.pem
sign md5-leaf64.exe pe64.exe md5 leaf leaf.pem
sign sha1-full.exe pe32.exe sha1 leaf-inter leaf-inter.pem inter.pem root.pem
sign sha1-noki.exe pe32.exe sha1 leaf-noki leaf-noki.pem
sign sha1-v1.exe pe32.exe sha1 leaf-v1 leaf-v1.pem
sign sha1-e3.exe pe32.exe sha1 leaf-e3 leaf-e3.pem
sign sha1-md5cert.exe pe32.exe sha1 leaf-md5 leaf-md5.pem

rm -f ./*.csr
touch stamp

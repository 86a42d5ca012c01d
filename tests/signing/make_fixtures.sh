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
# shellcheck source-path=SCRIPTDIR source=signing_lib.sh
. "$here/signing_lib.sh"
# The build passes its tv-make-pe; by hand, the native build's is taken.
make_pe=$(tv_make_pe make_fixtures.sh "$here/../../dist/linux/tv-make-pe")
rm -rf "$out"
mkdir -p "$out"
cd "$out"

{
  # shellcheck disable=SC2016  # openssl reads $ENV:: itself
  printf '[ req ]\ndistinguished_name = dn\nstring_mask = $ENV::TV_STRING_MASK\nutf8 = yes\n[ dn ]\n'
  tv_ca_section ca
  tv_ca_section inter ,pathlen:0 keyid:always,issuer:always
  tv_signer_section leaf codeSigning
  tv_signer_section leaf_issuer codeSigning keyid:always,issuer:always
  printf '[ leaf_noki ]\nbasicConstraints = CA:false\nextendedKeyUsage = codeSigning\n'
  printf 'subjectKeyIdentifier = none\nauthorityKeyIdentifier = none\n'
} > openssl.cnf
export OPENSSL_CONF=$out/openssl.cnf TV_STRING_MASK=utf8only

finish() {  # name: DER copy and description
  openssl x509 -in "$1.pem" -outform DER -out "$1.der"
  python3 "$here/describe.py" cert "$1.der" "$1.txt"
}

self_signed() {  # name, CN, exponent
  tv_key "$1" 2048 "$3"
  TV_STRING_MASK=default tv_self_signed "$1" "$2"
  finish "$1"
}

issued() {  # name, CN, issuer, extension section (or "none"), exponent, digest, [serial]
  tv_key "$1" 2048 "$5"
  tv_issue "$1" "$2" "$3" "$4" "$6" ${7:+"$7"}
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

sign() {  # output, image, digest, signer, further certificates...
  local name=${1%.exe}
  tv_sign "$@"
  python3 "$here/extract_p7.py" "$name.exe" "$name.p7"
  python3 "$here/describe.py" signature "$name.p7" "$name.p7.txt" "$name.exe"
}

sign sha1-leaf.exe pe32.exe sha1 leaf
sign md5-leaf.exe pe32.exe md5 leaf
sign sha1-chain.exe pe32.exe sha1 leaf-inter inter
sign md5-chain.exe pe32.exe md5 leaf-inter inter
sign sha1-chain64.exe pe64.exe sha1 leaf-inter inter
sign md5-leaf64.exe pe64.exe md5 leaf
sign sha1-full.exe pe32.exe sha1 leaf-inter inter root
sign sha1-noki.exe pe32.exe sha1 leaf-noki
sign sha1-v1.exe pe32.exe sha1 leaf-v1
sign sha1-e3.exe pe32.exe sha1 leaf-e3
sign sha1-md5cert.exe pe32.exe sha1 leaf-md5

rm -f ./*.csr
touch stamp

#!/usr/bin/env bash
# More signed images for the embedded-signature route, on top of the common
# set (make_fixtures.sh), whose keys and certificates they reuse:
#   tests/signing/make_verify_fixtures.sh BASEDIR OUTDIR
# BASEDIR is make_fixtures.sh's output; everything here goes under OUTDIR.
#
# Certificates (NAME.der, NAME.key), all issued by BASEDIR's root with the
# code-signing extensions, differing in the string type of their CN:
#   cn-printable  "Torvane Printable Signer"  PrintableString
#   cn-utf8       "托瓦签名者"                  UTF8String
#   cn-teletex    "Torvane Teletex Signer"    TeletexString (T61String)
#   cn-ia5        "Torvane IA5 Signer"        IA5String (retagged and re-signed)
#   root-alt      root's key and serial number under another name
#                 ("Torvane Test Root Alt"), self-signed: a registry root
#                 that names the intermediate only by its serial number
# Signed images (PE32, SHA-1, the leaf alone): cn-printable.exe,
# cn-utf8.exe, cn-teletex.exe, cn-ia5.exe.
#
# RSA vectors over the SHA-1 of "abc" (rsa.digest), for keys root (e = 65537)
# and root-e3 (e = 3), each KEY.rsa-*.sig:
#   good        the PKCS#1 v1.5 signature
#   badpad      a block with one padding byte 0xFE instead of 0xFF
#   nopad       a block of 00 01 00 DigestInfo digest after zero bytes
#   rawdigest   a block carrying the bare digest without its DigestInfo
# and blocks of the bare form (what some old timestamp services' PKCS#9
# countersignatures carry) around other payloads:
#   rawmd5      the bare MD5 of "abc" (rsa-md5.digest)
#   rawsha256   the bare SHA-256 of "abc" (rsa-sha256.digest)
#   rawlong     the SHA-1 digest after one more zero byte (21 bytes)
#   rawshort    the SHA-1 digest without its first byte (19 bytes)
#   rawbadpad   the bare SHA-1 digest, one padding byte 0xFE
set -euo pipefail

base=${1:?usage: make_verify_fixtures.sh BASEDIR OUTDIR}
out=${2:?usage: make_verify_fixtures.sh BASEDIR OUTDIR}
base=$(cd "$base" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=signing_lib.sh
. "$here/signing_lib.sh"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

export OPENSSL_CONF=$base/openssl.cnf TV_STRING_MASK=utf8only

leaf() {  # name, CN, string mask, [tag to give the subject CN instead]
  tv_key "$1" 2048
  TV_STRING_MASK=$3 tv_issue "$1" "$2" "$base/root" leaf sha1
  openssl x509 -in "$1.pem" -outform DER -out "$1.der"
  if [[ -n ${4:-} ]]; then
    retag "$1.der" "$2" "$4"
    openssl x509 -inform DER -in "$1.der" -out "$1.pem"
  fi
  tv_sign "$1.exe" "$base/pe32.exe" sha1 "$1"
}

# openssl writes no common name of other string types; the tag byte of the
# subject's CN is changed afterwards and the certificate signed anew by root.
retag() {  # cert.der, CN, new tag (hex)
  python3 - "$1" "$2" "$3" "$base/root.key" <<'PY'
import hashlib, subprocess, sys
path, cn, tag, key = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3], 16), sys.argv[4]
der = bytearray(open(path, "rb").read())
def header(at):  # (header length, content length) of the element at `at`
    b = der[at + 1]
    if b < 0x80:
        return 2, b
    n = b & 0x7F
    return 2 + n, int.from_bytes(der[at + 2:at + 2 + n], "big")
hl, _ = header(0)
tbs_start = hl
tbs_hl, tbs_len = header(tbs_start)
tbs_end = tbs_start + tbs_hl + tbs_len
value = bytes([0x06, 0x03, 0x55, 0x04, 0x03, 0x13, len(cn)]) + cn
at = der.rfind(value, 0, tbs_end)   # the subject follows the issuer
der[at + 5] = tag
tbs = bytes(der[tbs_start:tbs_end])
sig = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", key, "-pkeyopt", "digest:sha1"],
                     input=hashlib.sha1(tbs).digest(), check=True, capture_output=True).stdout
assert len(sig) == 256
der[-256:] = sig
open(path, "wb").write(der)
PY
}

leaf cn-printable "Torvane Printable Signer" MASK:0x2
leaf cn-utf8 "托瓦签名者" utf8only
leaf cn-teletex "Torvane Teletex Signer" MASK:0x4
leaf cn-ia5 "Torvane IA5 Signer" MASK:0x2 16

serial=$(openssl x509 -in "$base/root.pem" -noout -serial | cut -d= -f2)
TV_STRING_MASK=default openssl req -x509 -new -key "$base/root.key" -sha1 -days 3650 \
  -set_serial "0x$serial" -subj "/CN=Torvane Test Root Alt" -extensions ca -out root-alt.pem
openssl x509 -in root-alt.pem -outform DER -out root-alt.der

printf abc | openssl dgst -sha1 -binary > rsa.digest
printf abc | openssl dgst -md5 -binary > rsa-md5.digest
printf abc | openssl dgst -sha256 -binary > rsa-sha256.digest
for key in root root-e3; do
  openssl pkeyutl -sign -inkey "$base/$key.key" -pkeyopt digest:sha1 -in rsa.digest \
    -out "$key.rsa-good.sig"
  python3 - "$base/$key.key" "$key" <<'PY'
import subprocess, sys
key, name = sys.argv[1], sys.argv[2]
modulus = subprocess.run(["openssl", "rsa", "-in", key, "-noout", "-modulus"], check=True,
                         capture_output=True, text=True).stdout.strip().split("=")[1]
k = len(modulus) // 2
digest = open("rsa.digest", "rb").read()
info = bytes.fromhex("3021300906052B0E03021A05000414") + digest
def block(body, fill=b"\xff"):
    return b"\x00\x01" + fill * (k - 3 - len(body)) + b"\x00" + body
blocks = {
    "badpad": bytearray(block(info)),
    "nopad": b"\x00" * (k - 3 - len(info)) + b"\x00\x01\x00" + info,
    "rawdigest": block(digest),
    "rawmd5": block(open("rsa-md5.digest", "rb").read()),
    "rawsha256": block(open("rsa-sha256.digest", "rb").read()),
    "rawlong": block(b"\x00" + digest),
    "rawshort": block(digest[1:]),
    "rawbadpad": bytearray(block(digest)),
}
blocks["badpad"][5] = 0xFE
blocks["rawbadpad"][5] = 0xFE
for kind, data in blocks.items():
    open(f"{name}.rsa-{kind}.block", "wb").write(bytes(data))
    # The raw private-key operation: the block to the power d.
    subprocess.run(["openssl", "pkeyutl", "-decrypt", "-inkey", key, "-pkeyopt",
                    "rsa_padding_mode:none", "-in", f"{name}.rsa-{kind}.block",
                    "-out", f"{name}.rsa-{kind}.sig"], check=True)
PY
done

rm -f ./*.csr ./*.block
touch stamp

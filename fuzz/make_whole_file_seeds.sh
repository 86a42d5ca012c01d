#!/usr/bin/env bash
# Signed images with 512-bit RSA keys of exponent 3, as seeds for the whole-file fuzz
# targets: a seed whose digests hold makes every mutant that keeps them pay
# an RSA check, and at 512 bits that check is cheap enough for thousands
# of runs a second under the sanitizers (2048-bit seeds gave about 360).
#   fuzz/make_whole_file_seeds.sh OUTDIR [ROOT.der]
# Writes OUTDIR/seed-*.exe (replacing them): SHA-1 and MD5 signatures of a
# PE32 and a PE32+ image with a chain of two, a SHA-256 one, one with an
# RFC 3161 timestamp from a built-in authority, and a nested pair (SHA-1
# outer, SHA-256 inside); and, given ROOT.der, their root certificate
# there. Needs openssl, osslsigncode and tv-make-pe.
set -euo pipefail
out=${1:?usage: make_whole_file_seeds.sh OUTDIR [ROOT.der]}
root_der=${2:-}
[ -z "$root_der" ] || root_der=$(cd "$(dirname "$root_der")" && pwd)/$(basename "$root_der")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/signing/signing_lib.sh
. "$here/../tests/signing/signing_lib.sh"
# The build passes its tv-make-pe; by hand, the native build's is taken.
make_pe=$(tv_make_pe make_whole_file_seeds.sh "$here/../dist/linux/tv-make-pe")
mkdir -p "$out"
work=$(mktemp -d /tmp/tv-seeds.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

{
  printf '[ req ]\ndistinguished_name = dn\n[ dn ]\n'
  tv_ca_section ca
  tv_signer_section leaf codeSigning
  tv_signer_section tsa critical,timeStamping
} > openssl.cnf
export OPENSSL_CONF=$work/openssl.cnf

# Exponent 3: two multiplications per check instead of seventeen.
issued() {  # name, CN, issuer, section
  tv_key "$1" 512 3
  tv_issue "$1" "$2" "$3" "$4" sha1 "0x$(openssl rand -hex 4)"
}

tv_key root 512 3
tv_self_signed root "Seed Root"
issued inter "Seed Intermediate" root ca
issued leaf "Seed Signer" inter leaf
issued tsa "Seed Timestamp" root tsa
cat tsa.pem root.pem > tsa-chain.pem

"$make_pe" pe32 pe32.exe
"$make_pe" pe64 pe64.exe
sign() {  # output, input, digest, more osslsigncode options...
  local output=$1 input=$2 digest=$3
  shift 3
  tv_sign "$output" "$input" "$digest" leaf inter -- "$@"
}
sign sha1-chain.exe pe32.exe sha1
sign md5-chain64.exe pe64.exe md5
sign sha256-chain.exe pe32.exe sha256
sign sha256-timestamp.exe pe32.exe sha256 -TSA-certs tsa-chain.pem -TSA-key tsa.key -TSA-time 1700000000
sign nested.exe sha1-chain.exe sha256 -nest
for f in sha1-chain md5-chain64 sha256-chain sha256-timestamp nested; do
  cp "$f.exe" "$out/seed-$f.exe"
done
# The seeds' root certificate, for the root store's seed.
[ -z "$root_der" ] || openssl x509 -in root.pem -outform DER -out "$root_der"

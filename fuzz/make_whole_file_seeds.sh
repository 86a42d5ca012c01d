#!/usr/bin/env bash
# Signed images with 512-bit RSA keys of exponent 3, as seeds for the whole-file fuzz
# targets: a seed whose digests hold makes every mutant that keeps them pay
# an RSA check, and at 512 bits that check is cheap enough for thousands
# of runs a second under the sanitizers (2048-bit seeds gave about 360).
#   fuzz/make_whole_file_seeds.sh OUTDIR
# Writes OUTDIR/seed-*.exe (replacing them): SHA-1 and MD5 signatures of a
# PE32 and a PE32+ image with a chain of two, a SHA-256 one, one with an
# RFC 3161 timestamp from a built-in authority, and a nested pair (SHA-1
# outer, SHA-256 inside). Needs openssl, osslsigncode and tv-make-pe.
set -euo pipefail
out=${1:?usage: make_whole_file_seeds.sh OUTDIR}
here=$(cd "$(dirname "$0")" && pwd)
# The build passes its tv-make-pe; by hand, the native build's is taken.
make_pe=${TV_MAKE_PE:-$here/../dist/linux/tv-make-pe}
[ -x "$make_pe" ] || { echo "make_whole_file_seeds.sh: no tv-make-pe at $make_pe (build it or set TV_MAKE_PE)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d /tmp/tv-seeds.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > openssl.cnf <<'CNF'
[ req ]
distinguished_name = dn
[ dn ]
[ ca ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[ leaf ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[ tsa ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
CNF
export OPENSSL_CONF=$work/openssl.cnf

# Exponent 3: two multiplications per check instead of seventeen.
key() {
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:512 -pkeyopt rsa_keygen_pubexp:3 \
    -out "$1.key" 2>/dev/null
}
issued() {  # name, CN, issuer, section
  key "$1"
  openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr"
  openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -set_serial "0x$(openssl rand -hex 4)" \
    -sha1 -days 3650 -extfile openssl.cnf -extensions "$4" -out "$1.pem" 2>/dev/null
}

key root
openssl req -x509 -new -key root.key -sha1 -days 3650 -subj "/CN=Seed Root" -extensions ca -out root.pem
issued inter "Seed Intermediate" root ca
issued leaf "Seed Signer" inter leaf
issued tsa "Seed Timestamp" root tsa
cat leaf.pem inter.pem > chain.pem
cat tsa.pem root.pem > tsa-chain.pem

"$make_pe" pe32 pe32.exe
"$make_pe" pe64 pe64.exe
sign() {  # output, input, digest, more osslsigncode options...
  local output=$1 input=$2 digest=$3
  shift 3
  osslsigncode sign -certs chain.pem -key leaf.key -h "$digest" "$@" -in "$input" -out "$output" >/dev/null
}
sign sha1-chain.exe pe32.exe sha1
sign md5-chain64.exe pe64.exe md5
sign sha256-chain.exe pe32.exe sha256
sign sha256-timestamp.exe pe32.exe sha256 -TSA-certs tsa-chain.pem -TSA-key tsa.key -TSA-time 1700000000
sign nested.exe sha1-chain.exe sha256 -nest
for f in sha1-chain md5-chain64 sha256-chain sha256-timestamp nested; do
  cp "$f.exe" "$out/seed-$f.exe"
done

#!/usr/bin/env bash
# Signed images of 1, 10 and 40 MB for the signature benchmarks:
#   bench/make_signed_images.sh OUTDIR [DIGEST]
# Writes OUTDIR/fix (the test certificates, tests/signing/make_fixtures.sh)
# and OUTDIR/signed-{1,10,40}MB.exe: the small test image with random data
# after its section, signed with DIGEST (sha1 unless given: sha256, ...) by
# a signer under an intermediate.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:?usage: make_signed_images.sh OUTDIR [DIGEST]}
digest=${2:-sha1}
mkdir -p "$work"
"$root/tests/signing/make_fixtures.sh" "$work/fix" >/dev/null
for mb in 1 10 40; do
  python3 - "$work/fix/pe32.exe" "$work/plain-$mb.exe" "$mb" <<'PY'
import os, sys
image = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(image + os.urandom(int(sys.argv[3]) * 1024 * 1024 - len(image)))
PY
  osslsigncode sign -certs "$work/fix/leaf-inter.pem" -ac "$work/fix/inter.pem" \
    -key "$work/fix/leaf-inter.key" -h "$digest" -in "$work/plain-$mb.exe" \
    -out "$work/signed-${mb}MB.exe" >/dev/null
  rm "$work/plain-$mb.exe"
done

#!/usr/bin/env bash
# Signs images of 1, 10 and 40 MB with the test certificates and times the
# library's embedded-signature check against `osslsigncode verify`:
#   bench/verify_bench.sh [BUILD_DIR]      (default build/linux)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
cmake --build "$build" --target verify_bench >/dev/null
work=$(mktemp -d /tmp/tv-verify-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$root/tests/signing/make_fixtures.sh" "$work/fix" >/dev/null
for mb in 1 10 40; do
  # The small test image with random data after its section, signed.
  python3 - "$work/fix/pe32.exe" "$work/plain-$mb.exe" "$mb" <<'PY'
import os, sys
image = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(image + os.urandom(int(sys.argv[3]) * 1024 * 1024 - len(image)))
PY
  osslsigncode sign -certs "$work/fix/leaf-inter.pem" -ac "$work/fix/inter.pem" \
    -key "$work/fix/leaf-inter.key" -h sha1 -in "$work/plain-$mb.exe" \
    -out "$work/signed-${mb}MB.exe" >/dev/null
done
"$build/bench/verify_bench" "$work/fix/root.der" "$work/fix/root.pem" \
  "$work/signed-1MB.exe" "$work/signed-10MB.exe" "$work/signed-40MB.exe"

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
"$root/bench/make_signed_images.sh" "$work"
"$build/bench/verify_bench" "$work/fix/root.der" "$work/fix/root.pem" \
  "$work/signed-1MB.exe" "$work/signed-10MB.exe" "$work/signed-40MB.exe"

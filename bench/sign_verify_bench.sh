#!/usr/bin/env bash
# sign-verify (the whole process: the modern verdict beside the classic one)
# against `osslsigncode verify` (the whole process too), both timed by
# hyperfine in the same run, on SHA-256-signed images of 1, 10 and 40 MB:
#   bench/sign_verify_bench.sh [BUILD_DIR]      (default build/linux)
# Prints hyperfine's table per size and the ratio of the means (ours /
# osslsigncode; below 1.0 is faster), with the floor beside: reading the
# file and one SHA-256 pass with the SHA instructions (`openssl dgst
# -sha256`, a whole process too), as a ratio of osslsigncode's time. Not a
# test: never run by ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
cmake --build "$build" --target sign-verify >/dev/null
tool=$(find "$root/dist/linux" "$build/sign/tool" -maxdepth 1 -name sign-verify -type f 2>/dev/null | head -1)
[ -x "$tool" ] || { echo "no sign-verify built" >&2; exit 1; }
work=$(mktemp -d /tmp/tv-sign-verify-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$root/bench/make_signed_images.sh" "$work" sha256
roots=$work/fix/root.pem

echo "sign-verify: $tool"
echo "osslsigncode: $(osslsigncode --version 2>&1 | head -1)"
for mb in 1 10 40; do
  image=$work/signed-${mb}MB.exe
  # Both must answer "verified" for the comparison to mean anything.
  "$tool" --roots "$roots" "$image" >/dev/null || { echo "sign-verify does not verify $image" >&2; exit 1; }
  osslsigncode verify -CAfile "$roots" -in "$image" >/dev/null 2>&1 ||
    { echo "osslsigncode does not verify $image" >&2; exit 1; }
  echo
  echo "== ${mb} MB"
  hyperfine -N --warmup 2 --min-runs 10 --export-json "$work/$mb.json" \
    -n sign-verify "$tool --roots $roots $image" \
    -n osslsigncode "osslsigncode verify -CAfile $roots -in $image" \
    -n floor "openssl dgst -sha256 $image"
  python3 - "$work/$mb.json" "$mb" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, theirs = results["sign-verify"]["mean"], results["osslsigncode"]["mean"]
floor = results["floor"]["mean"]
print("%s MB: sign-verify %.1f ms, osslsigncode %.1f ms, ratio %.2f; floor %.1f ms, ratio %.2f" %
      (sys.argv[2], ours * 1000, theirs * 1000, ours / theirs, floor * 1000, floor / theirs))
PY
done

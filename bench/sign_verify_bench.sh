#!/usr/bin/env bash
# sign-verify (the whole process: the modern verdict beside the classic one)
# against `osslsigncode verify` (the whole process too), both timed by
# hyperfine in the same run, on SHA-256-signed images of 1, 10 and 40 MB:
#   [TV_BASE_SIGN_VERIFY=old/sign-verify] bench/sign_verify_bench.sh [BUILD_DIR]
#   (BUILD_DIR default build/linux)
# Prints hyperfine's table per size and the ratio of the means (ours /
# osslsigncode; below 1.0 is faster), with two floors beside it, as ratios of
# osslsigncode's time too: this build's sign_verify_floor (a process that
# starts, maps the file and makes one SHA-256 pass with the library's digest,
# linked as sign-verify is: what no verdict can do without), and `openssl dgst
# -sha256` (the same from another code base). "beyond the floor" is what
# sign-verify spends past its own floor: parsing, the RSA checks, the chain,
# the classic verdict, the output. With TV_BASE_SIGN_VERIFY an earlier build
# runs in the same hyperfine table, for before and after. Each size also
# gets the same ratios in CPU time (user + system), which a loaded machine
# disturbs far less than wall time. Not a test: never run by ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
cmake --build "$build" --target sign-verify sign_verify_floor >/dev/null
tool=$(find "$root/dist/linux" "$build/sign/tool" -maxdepth 1 -name sign-verify -type f 2>/dev/null | head -1)
[ -x "$tool" ] || { echo "no sign-verify built" >&2; exit 1; }
floor=$build/bench/sign_verify_floor
base=${TV_BASE_SIGN_VERIFY:-}
work=$(mktemp -d /tmp/tv-sign-verify-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$root/bench/make_signed_images.sh" "$work" sha256
roots=$work/fix/root.pem

echo "sign-verify: $tool"
[ -z "$base" ] || echo "earlier sign-verify: $base"
echo "osslsigncode: $(osslsigncode --version 2>&1 | head -1)"
for mb in 1 10 40; do
  image=$work/signed-${mb}MB.exe
  # Both must answer "verified" for the comparison to mean anything.
  "$tool" --roots "$roots" "$image" >/dev/null || { echo "sign-verify does not verify $image" >&2; exit 1; }
  osslsigncode verify -CAfile "$roots" -in "$image" >/dev/null 2>&1 ||
    { echo "osslsigncode does not verify $image" >&2; exit 1; }
  runs=(-n sign-verify "$tool --roots $roots $image"
        -n osslsigncode "osslsigncode verify -CAfile $roots -in $image"
        -n floor "$floor $image"
        -n "openssl dgst" "openssl dgst -sha256 $image")
  [ -z "$base" ] || runs+=(-n earlier "$base --roots $roots $image")
  echo
  echo "== ${mb} MB"
  hyperfine -N --warmup 2 --min-runs 10 --export-json "$work/$mb.json" "${runs[@]}"
  python3 - "$work/$mb.json" "$mb" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
mean = lambda name: results[name]["mean"] * 1000
ours, theirs, floor, dgst = mean("sign-verify"), mean("osslsigncode"), mean("floor"), mean("openssl dgst")
print("%s MB: sign-verify %.1f ms, osslsigncode %.1f ms, ratio %.2f; floor %.1f ms, ratio %.2f; "
      "openssl dgst %.1f ms, ratio %.2f; sign-verify beyond the floor %.1f ms" %
      (sys.argv[2], ours, theirs, ours / theirs, floor, floor / theirs, dgst, dgst / theirs, ours - floor))
# CPU time (user + system) moves far less than wall time on a loaded machine.
cpu = lambda name: (results[name]["user"] + results[name]["system"]) * 1000
print("%s MB: CPU time sign-verify %.1f ms, osslsigncode %.1f ms, ratio %.2f; floor ratio %.2f" %
      (sys.argv[2], cpu("sign-verify"), cpu("osslsigncode"), cpu("sign-verify") / cpu("osslsigncode"),
       cpu("floor") / cpu("osslsigncode")))
if "earlier" in results:
    print("%s MB: earlier sign-verify %.1f ms, ratio %.2f; CPU time %.1f ms, ratio %.2f" %
          (sys.argv[2], mean("earlier"), mean("earlier") / theirs, cpu("earlier"),
           cpu("earlier") / cpu("osslsigncode")))
PY
done

#!/usr/bin/env bash
# Both Sign.dll exports under Wine next to the native embedded check and
# `osslsigncode verify`, on the same signed files of 1, 10 and 40 MB:
#   bench/signwine_bench.sh [LINUX_BUILD_DIR] [X64_BUILD_DIR]
#                                   (default build/linux and build/x64)
# Uses its own fresh Wine prefix (the root is put in its registry ROOT
# store) and removes it afterwards. Prints milliseconds per file and ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-$root/build/linux}
x64=${2:-$root/build/x64}
cmake --build "$linux" --target verify_bench >/dev/null
cmake --build "$x64" --target Sign signwine_bench >/dev/null
work=$(mktemp -d /tmp/tv-signwine-bench.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
win() { echo "Z:$1" | tr / '\\'; }

"$root/bench/make_signed_images.sh" "$work"
files=("$work/signed-1MB.exe" "$work/signed-10MB.exe" "$work/signed-40MB.exe")

echo "== native: embedded check against osslsigncode verify"
"$linux/bench/verify_bench" "$work/fix/root.der" "$work/fix/root.pem" "${files[@]}" \
  | tee "$work/native.txt"

echo "== Wine: both exports of the x64 Sign.dll"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
wineserver -w
"$root/tests/sign/add_root.sh" "$work" "$work/fix/root.der" >/dev/null
# scripts/build.sh puts the DLL into dist/x64; a build without a dist
# folder keeps it in its own tree.
dll=$(find "$root/dist/x64" "$x64" -name Sign.dll -print -quit 2>/dev/null)
cp "$dll" "$work/Sign.dll"
wfiles=()
for f in "${files[@]}"; do wfiles+=("$(win "$f")"); done
/usr/lib/wine/wine64 "$x64/bench/signwine_bench.exe" "$(win "$work/Sign.dll")" "${wfiles[@]}" \
  | tr -d '\r' | tee "$work/wine.txt"

echo "== per file (ms) and ratios"
awk 'FNR == 1 { next }
     FILENAME ~ /native/ { own[$1] = $3; ossl[$1] = $4; mb[$1] = $2; order[++n] = $1; next }
     { com[$1] = $3; wown[$1] = $4 }
     END {
       printf "%-18s %6s %10s %10s %10s %10s %12s %12s %14s\n", "file", "MB", "own", "ossl",
              "Wine Own", "Wine Com", "WOwn/ossl", "WCom/ossl", "WOwn/own";
       for (i = 1; i <= n; ++i) { f = order[i];
         printf "%-18s %6.1f %10.2f %10.2f %10.2f %10.2f %12.2f %12.2f %14.2f\n", f, mb[f], own[f],
                ossl[f], wown[f], com[f], wown[f] / ossl[f], com[f] / ossl[f], wown[f] / own[f] }
     }' "$work/native.txt" "$work/wine.txt"

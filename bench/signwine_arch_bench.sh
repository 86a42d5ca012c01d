#!/usr/bin/env bash
# The classic route (CheckFileSign_Own) of the shipped x86 Sign.dll against
# the x64 one, per call, under Wine, on the same signed files:
#   bench/signwine_arch_bench.sh [X86_BUILD_DIR] [X64_BUILD_DIR] [ROUNDS]
#                                (default build/x86, build/x64, 3 rounds)
# The files are the signing fixtures (fixtures/signing of the x64 build)
# that both exports of the x64 build verify. Each round runs the x86 and
# the x64 signwine_bench once each, in turns, in one 64-bit (WoW64) prefix;
# a file's figure is its best of the rounds. Prints milliseconds per call of
# both builds and their ratio for each file and for all files together.
# Where this machine's kernel cannot run 32-bit programs, says so and
# prints the x64 figures alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
x86=$(cd "${1:-$root/build/x86}" && pwd)
x64=$(cd "${2:-$root/build/x64}" && pwd)
rounds=${3:-3}
cmake --build "$x64" --target Sign signwine_bench tv_signing_fixtures >/dev/null
cmake --build "$x86" --target Sign signwine_bench >/dev/null
fx=$x64/fixtures/signing
work=$(mktemp -d /tmp/tv-signarch-bench.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
win() { echo "Z:$1" | tr / '\\'; }

/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
wineserver -w
"$root/tests/sign/add_root.sh" "$work" "$fx/root.der" "$fx/root-e3.der" >/dev/null
wineserver -w
wineserver -p   # one server for every run

dll() { find "$1" -name Sign.dll -print -quit; }
for arch in x86 x64; do
  build=$x86
  [ $arch = x64 ] && build=$x64
  mkdir -p "$work/$arch"
  cp "$(dll "$build")" "$build/bench/signwine_bench.exe" "$work/$arch/"
done
run() {  # ARCH FILE...: signwine_bench of that build, its lines without the header
  local loader=/usr/lib/wine/wine64
  [ "$1" = x86 ] && loader=/usr/lib/wine/wine
  local arch=$1
  shift
  "$loader" "$(win "$work/$arch/signwine_bench.exe")" "$(win "$work/$arch/Sign.dll")" "$@" \
    | tr -d '\r' | tail -n +2
}

# The fixtures both exports verify (the bench marks any other).
all=()
for f in "$fx"/*.exe; do all+=("$(win "$f")"); done
files=()
while read -r name _ _ _ _ rest; do
  [ -z "$rest" ] && files+=("$(win "$fx/$name")")
done < <(run x64 "${all[@]}")
echo "files: ${#files[@]} signing fixtures verified by both exports"

x86_runs=1
if ! why=$("$root/tests/wine/loader_starts.sh"); then
  x86_runs=0
  echo "x86 runs not made: $why"
fi
for round in $(seq "$rounds"); do
  # Alternate which build goes first.
  order="x86 x64"
  ((round % 2 == 0)) && order="x64 x86"
  for arch in $order; do
    [ $arch = x86 ] && ((!x86_runs)) && continue
    run $arch "${files[@]}" | awk -v a=$arch '{ print a, $1, $4 }' >> "$work/figures.txt"
  done
done

echo "== CheckFileSign_Own, ms per call (best of $rounds rounds)"
awk -v n86=$x86_runs '
  { key = $2; v = $3 + 0
    if (!(key in seen)) { seen[key] = 1; order[++n] = key }
    if ($1 == "x64" && (!(key in x64) || v < x64[key])) x64[key] = v
    if ($1 == "x86" && (!(key in x86) || v < x86[key])) x86[key] = v }
  END {
    printf "%-28s %10s %10s %8s\n", "file", "x64 ms", "x86 ms", "x86/x64"
    for (i = 1; i <= n; ++i) { f = order[i]; t64 += x64[f]; t86 += x86[f]
      if (n86) printf "%-28s %10.3f %10.3f %8.2f\n", f, x64[f], x86[f], x86[f] / x64[f]
      else printf "%-28s %10.3f %10s %8s\n", f, x64[f], "-", "-" }
    if (n86) printf "%-28s %10.3f %10.3f %8.2f\n", "mean per call", t64 / n, t86 / n, t86 / t64
    else printf "%-28s %10.3f %10s %8s\n", "mean per call", t64 / n, "-", "-"
  }' "$work/figures.txt"

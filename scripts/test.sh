#!/usr/bin/env bash
# Sets up the machine, builds every configuration and runs every test:
# native unit tests, ASan+UBSan and TSan builds, short fuzz runs, the x64
# build's tests under Wine, and the inspection of the x86 deliverables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" linux x86 x64 asan tsan fuzz

failed=()
runs=0
run() {  # name, command...
  local name=$1; shift
  runs=$((runs + 1))
  echo "=== $name"
  local started=$SECONDS
  if ! "$@"; then failed+=("$name"); fi
  echo "=== $name took $((SECONDS - started)) s"
}

ctest_in() {  # build dir, extra ctest arguments...
  local dir=$1; shift
  ctest --test-dir "build/$dir" --output-on-failure --timeout 900 "$@"
}

# Options for the sanitizer builds; programs without a sanitizer ignore them.
export ASAN_OPTIONS=detect_leaks=1:allow_user_segv_handler=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

run native ctest_in linux -j2
run asan+ubsan ctest_in asan -j2
run tsan ctest_in tsan -L threads
run fuzz ctest_in fuzz -j2

# One fresh Wine prefix for this run, removed afterwards. Tests that need a
# prefix set up their own way make their own.
wine_prefix=$(mktemp -d /tmp/tv-wine.XXXXXX)
cleanup() { WINEPREFIX=$wine_prefix wineserver -k >/dev/null 2>&1 || true; rm -rf "$wine_prefix"; }
trap cleanup EXIT
export WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
wineserver -w
run wine-x64 ctest_in x64 -j2

# The shipped x86 deliverables cannot run here: their images are inspected.
# A deliverable that is missing fails the run (the x86 build above made them).
run inspect-x86-sign tests/sign/inspect_dll.sh x86 dist/x86/Sign.dll
run inspect-x86-torvane python3 tests/ui/inspect_build.py dist/x86/Torvane.exe dist/x86/Sign.dll x86

echo "test runs: $((runs - ${#failed[@]})) passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi

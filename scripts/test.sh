#!/usr/bin/env bash
# Sets up the machine, builds every configuration and runs every test:
# native unit tests, ASan+UBSan and TSan builds, short fuzz runs (beside
# the unit test and Wine runs), the x64 build's tests under Wine, the
# inspection of the x86 deliverables, and the packages (the Debian package
# installed into a scratch root). The x86 build (what ships) runs its Wine
# tests too, in a 64-bit (WoW64) prefix beside the x64 build's and in a
# 32-bit one, where the kernel runs 32-bit programs; where not, the run says
# so. Prints how long each stage took,
# and all of them at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
started_all=$SECONDS

failed=()
runs=0
timings=()
timed() {  # name, command...: a stage whose failure ends the run
  local name=$1; shift
  local started=$SECONDS
  "$@"
  timings+=("$(printf '%6d s  %s' $((SECONDS - started)) "$name")")
}
run() {  # name, command...: a test run; its failure is reported at the end
  local name=$1; shift
  runs=$((runs + 1))
  echo "=== $name"
  local started=$SECONDS status=passed
  if ! "$@"; then failed+=("$name"); status=FAILED; fi
  echo "=== $name took $((SECONDS - started)) s"
  timings+=("$(printf '%6d s  %s (%s)' $((SECONDS - started)) "$name" "$status")")
}

# A test run beside the stages after it, for runs that leave the machine
# room: its output is kept in a log and shown, with its result, when
# finish_beside waits for it. The fuzz runs are timed by the clock, not by
# their work, so they take no longer beside others; they only try fewer
# inputs.
declare -A beside_pid beside_log beside_started
start_beside() {  # name, command...
  local name=$1; shift
  local log
  log=$(mktemp /tmp/tv-beside.XXXXXX)
  ( "$@" >"$log" 2>&1 ) &
  beside_pid[$name]=$!
  beside_log[$name]=$log
  beside_started[$name]=$SECONDS
}
finish_beside() {  # name: waits for it; in the stage table from its start
  local name=$1 status=passed
  runs=$((runs + 1))
  echo "=== $name (ran beside the stages after its start)"
  wait "${beside_pid[$name]}" || { failed+=("$name"); status=FAILED; }
  cat "${beside_log[$name]}"
  rm -f "${beside_log[$name]}"
  unset "beside_pid[$name]" "beside_log[$name]"
  local took=$((SECONDS - beside_started[$name]))
  echo "=== $name took $took s"
  timings+=("$(printf '%6d s  %s (%s, beside the stages after it)' "$took" "$name" "$status")")
}
stop_beside() {  # at exit: what still runs beside is ended
  local pid
  for pid in "${beside_pid[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -f "${beside_log[@]}"
}
trap stop_beside EXIT

timed setup scripts/setup.sh

# Why the x86 build's Wine runs cannot be made on this machine; nothing when
# they can.
x86_skip_reason=$(tests/wine/loader_starts.sh) || true

# The later builds are configured beside the first ones: configuring runs on
# one processor, mostly in the compiler checks, and took half a minute in
# all between the builds. Their output is kept in build/configure.log.
mkdir -p build
scripts/build.sh --configure-only x64 asan tsan >build/configure.log 2>&1 &
configure_pid=$!
if [ -z "$x86_skip_reason" ]; then
  timed "build x86" scripts/build.sh x86
else
  # Its tests cannot run here: only what ships is built (and inspected).
  timed "build x86" scripts/build.sh --deliverables x86
fi
timed "build linux" scripts/build.sh linux
wait "$configure_pid" || { cat build/configure.log; exit 1; }
for build in x64 asan tsan; do
  timed "build $build" scripts/build.sh "$build"
done
timed package scripts/package.sh

ctest_in() {  # build dir, extra ctest arguments...
  local dir=$1; shift
  ctest --test-dir "build/$dir" --output-on-failure --timeout 900 "$@"
}

# Options for the sanitizer builds; programs without a sanitizer ignore them.
export ASAN_OPTIONS=detect_leaks=1:allow_user_segv_handler=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# The fuzz targets two at a time beside the unit test runs and the Wine
# runs, which left about half of the processors idle (the unit tests wait on
# their longest programs, the Wine runs on Wine's server); one at a time,
# beside the Wine runs only, they outlasted those by a minute. At the lowest
# priority: each runs for a set time, so it then takes only what the runs
# beside it leave idle, and no longer slows them. They are built in the
# ASan+UBSan build, labelled `fuzz`.
lowest_priority() {  # command...: run at nice 19, with all it starts
  renice -n 19 -p "$BASHPID" >/dev/null
  "$@"
}
start_beside fuzz lowest_priority ctest_in asan -L fuzz -j2
# The native run is mostly its longest test (the playbook over SSH: half a
# minute on its own, on about one processor): the runs after it start
# beside it rather than wait for its end.
start_beside native ctest_in linux -j2
run asan+ubsan ctest_in asan -LE fuzz -j2
run tsan ctest_in tsan -L threads

# One fresh Wine prefix for this run, removed afterwards. Tests that need a
# prefix set up their own way make their own.
wine_prefix=$(mktemp -d /tmp/tv-wine.XXXXXX)
cleanup() { WINEPREFIX=$wine_prefix wineserver -k >/dev/null 2>&1 || true; rm -rf "$wine_prefix"; }
trap 'cleanup; stop_beside' EXIT
export WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
tests/wine/keep_server.sh --until-killed

# The x86 build in a 64-bit (WoW64) prefix of its own, side by side with
# the x64 build's run; then its dialog end to end, exports and console in a
# 32-bit prefix.
x86_prefix=$(mktemp -d /tmp/tv-wine-x86.XXXXXX)
# Their servers stay up until ended (keep_server.sh --until-killed): each
# run ends its own, and a test command stopped early ends them here.
x86_cleanup() {
  local p
  for p in "$x86_prefix/wow64" "$x86_prefix.win32"; do
    [ ! -d "$p" ] || WINEPREFIX=$p wineserver -k >/dev/null 2>&1 || true
  done
  rm -rf "$x86_prefix" "$x86_prefix.win32"
}
trap 'cleanup; x86_cleanup; stop_beside' EXIT
x86_wow64() (
  export WINEPREFIX=$x86_prefix/wow64
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  tests/wine/keep_server.sh --until-killed
  status=0
  ctest_in x86 -j1 || status=$?
  wineserver -k >/dev/null 2>&1 || true
  exit $status
)
x86_win32() (
  export WINEPREFIX=$x86_prefix.win32 WINEARCH=win32
  /usr/lib/wine/wine wineboot -i >/dev/null 2>&1 || true
  tests/wine/keep_server.sh --until-killed
  status=0
  ctest_in x86 -R '^(ui_end_to_end|sign_dll_wine|sign_dll_unload_wine|sign_dll_binding|scan_console_wine)$' || status=$?
  wineserver -k >/dev/null 2>&1 || true
  exit $status
)
[ -n "$x86_skip_reason" ] || start_beside wine-x86-wow64 x86_wow64
# Three at a time: the Wine tests wait on Wine's server and their programs'
# windows most of the time (two at a time, the run used about a third of
# the processors); their prefixes and displays are their own.
run wine-x64 ctest_in x64 -j3
finish_beside native
finish_beside fuzz
if [ -z "$x86_skip_reason" ]; then
  finish_beside wine-x86-wow64
  run wine-x86-win32 x86_win32
else
  echo "=== x86 Wine runs NOT MADE: $x86_skip_reason"
  timings+=("$(printf '%6s    %s' - "wine-x86 (WoW64 and 32-bit prefixes) NOT MADE: $x86_skip_reason")")
fi

# The shipped x86 deliverables' images are inspected, wherever they run or not.
# A deliverable that is missing fails the run (the x86 build above made them).
run inspect-x86-sign tests/sign/inspect_dll.sh x86 dist/x86/Sign.dll
run inspect-x86-torvane python3 tests/ui/inspect_build.py dist/x86/Torvane.exe dist/x86/Sign.dll x86
run inspect-x86-imports tests/planted/inspect_imports.sh x86 dist/x86/Sign.dll dist/x86/Torvane.exe \
  dist/x86/torvane-scan.exe dist/x86/sign-verify.exe dist/x86/torvane-report.exe

# The packages as a user gets them.
version=$(sed -n 's/^#define TV_VERSION_STRING "\(.*\)"$/\1/p' build/linux/generated/common/version.h)
run package-deb tests/package/check_deb.sh "dist/torvane_${version}_amd64.deb" "$version" build/linux/demo
run package-zip tests/package/check_zip.sh "dist/Torvane-${version}-x86.zip" dist/x86

echo
echo "Time taken, stage by stage:"
printf '%s\n' "${timings[@]}"
printf '%6d s  all\n' $((SECONDS - started_all))
echo "test runs: $((runs - ${#failed[@]})) passed, ${#failed[@]} failed"
[ -z "$x86_skip_reason" ] || echo "x86 Wine runs not made: $x86_skip_reason"
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi

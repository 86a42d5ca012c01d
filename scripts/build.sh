#!/usr/bin/env bash
# Builds the deliverables: native Linux (tools and tests), Windows x86 (what
# ships) and Windows x64 (what the tests run under Wine).
#   dist/linux/  native tools      dist/x86/  shipped 32-bit binaries
#   dist/x64/    the same for x86-64
# Usage: scripts/build.sh [--deliverables|--configure-only] [linux|x86|x64|asan|tsan ...]
#   (default: linux x86 x64). --deliverables builds only what ships (and, in
#   the linux build, the demo folder): no tests, no fixtures. --configure-only
#   configures the builds and builds nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

launcher=()
# ccache, where installed, shares objects between builds and checkouts.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The test programs share a precompiled header, which ccache caches only
  # when told to ignore what a precompiled header cannot carry.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

configure() {  # dir, extra cmake arguments...
  local dir=$1; shift
  local log
  # Quiet when it works; everything cmake said when it does not.
  # Debian's signed packages and the signed test fixtures, which the tests
  # of several builds read, are fetched and made once for all of them.
  if ! log=$(cmake -S . -B "build/$dir" -G Ninja -Wno-dev "${launcher[@]}" \
      -DTV_DOWNLOAD_DIR="$root/build/downloads" -DTV_FIXTURE_CACHE="$root/build/fixture-cache" \
      "$@" 2>&1); then
    printf '%s\n' "$log" >&2
    echo "build.sh: configuring build/$dir failed" >&2
    exit 1
  fi
}

build_one() {
  case "$1" in
    linux) configure linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_DIST_DIR="$root/dist/linux" ;;
    x86)   configure x86 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86.cmake" \
             -DCMAKE_BUILD_TYPE=MinSizeRel -DTV_DIST_DIR="$root/dist/x86" ;;
    x64)   configure x64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x64.cmake" \
             -DCMAKE_BUILD_TYPE=MinSizeRel -DTV_DIST_DIR="$root/dist/x64" ;;
    # The sanitizer builds use clang: with ASan and UBSan, GCC compiled the
    # test units 2.4 times as slowly (GCC builds the native tools above).
    # The ASan+UBSan build holds the fuzz targets too (build/asan/fuzz), so
    # the code they share is compiled at -O1: unoptimised, libFuzzer tried 2
    # to 4 times fewer inputs a second (the test programs stay at -O0).
    asan)  configure asan -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=address,undefined -DTV_FUZZ=ON \
             "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ;;
    tsan)  configure tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_SANITIZE=thread \
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ;;
    *) echo "build.sh: unknown build '$1'" >&2; exit 2 ;;
  esac
  ((only_configure)) && return 0
  echo "build: $1"
  local started=$SECONDS
  local log_lines
  log_lines=$(wc -l 2>/dev/null <"build/$1/.ninja_log" || echo 0)
  if ((only_deliverables)); then
    local extra=()
    [ "$1" != linux ] || extra=(tv_demo_folder)
    cmake --build "build/$1" -j "$jobs" --target tv_deliverables "${extra[@]}"
  elif [ "$1" = tsan ]; then
    # ThreadSanitizer is for the scan threads: only their tests are built.
    cmake --build "build/$1" -j "$jobs" --target tv_threads_tests
  else
    cmake --build "build/$1" -j "$jobs"
  fi
  echo "build: $1 took $((SECONDS - started)) s"
  heaviest_steps "build/$1/.ninja_log" "$log_lines"
}

# The five longest steps of the build that just ran, from ninja's own log
# (start and end in ms of each step, a step with several outputs on one line
# each; the lines after SKIP are this run's). Sorted in full: a reader
# that stopped after five lines would kill sort with a broken pipe, and
# pipefail would fail the build for it.
heaviest_steps() {  # log, lines to skip
  [ -f "$1" ] || return 0
  tail -n +"$(($2 + 1))" "$1" | awk -F'\t' '!/^#/ && !seen[$1 " " $2]++ { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' |
    sort -rn | sed -n "1,5s/^/  heaviest: /p"
}

only_deliverables=0 only_configure=0
if [ "${1:-}" = --deliverables ]; then only_deliverables=1; shift; fi
if [ "${1:-}" = --configure-only ]; then only_configure=1; shift; fi
targets=("$@")
((${#targets[@]})) || targets=(linux x86 x64)
for t in "${targets[@]}"; do build_one "$t"; done

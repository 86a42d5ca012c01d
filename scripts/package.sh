#!/usr/bin/env bash
# Makes the packages from the builds' install rules (cmake/packaging.cmake):
#   dist/torvane_<version>_amd64.deb   the Linux tools, their man pages and
#                                      the Chinese guide (from build/linux)
#   dist/Torvane-<version>-x86.zip     dist/x86 and the Chinese guide
#                                      (from build/x86)
# Run after scripts/build.sh [--deliverables] linux x86.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
started=$SECONDS
for dir in linux x86; do
  [ -f "build/$dir/CPackConfig.cmake" ] || { echo "package.sh: build/$dir is not configured" >&2; exit 1; }
  (cd "build/$dir" && cpack --config CPackConfig.cmake) >"build/$dir/cpack.log" 2>&1 ||
    { cat "build/$dir/cpack.log" >&2; echo "package.sh: cpack in build/$dir failed" >&2; exit 1; }
  sed -n 's|^CPack: - package: \(.*\) generated\.$|package: \1|p' "build/$dir/cpack.log" | sed "s|$root/||"
done
echo "package: took $((SECONDS - started)) s"

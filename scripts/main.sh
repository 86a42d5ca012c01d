#!/usr/bin/env bash
# Sets up the machine, builds what ships (no tests, no test fixtures) and
# runs the main job: the console scanner over PATH, or over the demo folder
# the build makes (a few harmless files carrying the worm's code signatures
# among clean ones).
#   dist/linux/   torvane-scan, sign-verify     dist/x86/  the shipped Windows files
#   dist/*.deb    the Linux tools' package      dist/*.zip the Windows release
# scripts/test.sh builds and runs everything else.
# Usage: scripts/main.sh [PATH]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
"$root/scripts/setup.sh" main
"$root/scripts/build.sh" --deliverables linux x86
"$root/scripts/package.sh"
echo
echo "Deliverables:"
find "$root/dist" -maxdepth 2 -type f | sort | sed "s|$root/||"
echo
target=${1:-$root/build/linux/demo}
echo "torvane-scan $target:"
status=0
"$root/dist/linux/torvane-scan" "$target" || status=$?
echo
echo "main.sh took $((SECONDS - started)) s"
# 1 means the scanner found something, which is what the demo is for.
[ "$status" -le 1 ] || exit "$status"

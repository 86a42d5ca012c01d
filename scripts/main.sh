#!/usr/bin/env bash
# Sets up the machine, builds the deliverables and runs the main job: the
# console scanner over PATH, or over the demo folder the build makes (a few
# harmless files carrying the worm's code signatures among clean ones).
# Usage: scripts/main.sh [PATH]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" linux x86 x64
echo
echo "Deliverables:"
find "$root/dist" -maxdepth 2 -type f | sort | sed "s|$root/||"
echo
target=${1:-$root/build/linux/demo}
echo "torvane-scan $target:"
status=0
"$root/dist/linux/torvane-scan" "$target" || status=$?
# 1 means the scanner found something, which is what the demo is for.
[ "$status" -le 1 ] || exit "$status"

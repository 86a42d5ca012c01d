#!/usr/bin/env bash
# Sets up the machine, builds the deliverables and shows where they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" linux x86 x64
echo
echo "Deliverables:"
find "$root/dist" -maxdepth 2 -type f | sort | sed "s|$root/||"

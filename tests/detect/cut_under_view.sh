#!/bin/sh
# Cuts mapped files short under a running check, from outside its process.
#   cut_under_view.sh <cut_probe program> [runner, e.g. tests/wine/run.sh]
# The probe maps its images and signals "ready"; this script truncates each
# file to the length at the end of its name, signals "go" and passes on the
# probe's verdict. A Windows probe gets the folder as a Z: path.
set -eu
probe=$1
runner=${2:-}
dir=$(mktemp -d /tmp/tv-detect-cut.XXXXXX)
trap 'rm -rf "$dir"' EXIT
if [ -n "$runner" ]; then
  arg="Z:$(printf '%s' "$dir" | tr / '\\')"
  $runner "$probe" "$arg" &
else
  "$probe" "$dir" &
fi
pid=$!

waited=0
while [ ! -e "$dir/ready" ]; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 1200 ]; then
    echo "probe never became ready" >&2
    wait "$pid" || true
    exit 1
  fi
  sleep 0.05
  waited=$((waited + 1))
done

for f in "$dir"/*.bin; do
  len=${f##*_}
  len=${len%.bin}
  truncate -s "$len" "$f"
  echo "cut $(basename "$f") to $(stat -c %s "$f") bytes"
done
touch "$dir/go"
wait "$pid"

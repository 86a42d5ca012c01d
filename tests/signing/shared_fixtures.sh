#!/usr/bin/env bash
# Makes one set of test fixtures once for all the builds that share CACHE:
# the set is made in CACHE/<name of OUT>-<key> and OUT becomes a link to it.
# The key is a digest of the KEYFILES (the maker's scripts and the sources of
# the tools it runs) and of where the maker's other path arguments lead (a
# set made from another set is keyed by that set), so a build whose makers
# or inputs differ makes its own set. Sets of the same name with another key
# are removed when a new one is made. Builds may run this at the same time.
# Usage: shared_fixtures.sh OUT CACHE KEYFILE... -- MAKER ARG...
#   (MAKER writes into the argument that equals OUT)
set -euo pipefail
out=$1 cache=$2
shift 2
keyfiles=()
while [ "$1" != -- ]; do keyfiles+=("$1"); shift; done
shift
maker=("$@")

key=$({
  sha256sum "${keyfiles[@]}" | cut -d' ' -f1
  for arg in "${maker[@]}"; do
    if [ "$arg" != "$out" ] && [ -e "$arg" ]; then readlink -f "$arg"; fi
  done
} | sha256sum | cut -c1-16)
name=$(basename "$out")
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
set_dir=$cache/$name-$key

exec 9>"$cache/.$name.lock"
flock 9
if [ ! -f "$set_dir/stamp" ]; then
  args=()
  for arg in "${maker[@]}"; do
    if [ "$arg" = "$out" ]; then arg=$set_dir.part; fi
    args+=("$arg")
  done
  rm -rf "$set_dir.part"
  "${args[@]}"
  for old in "$cache/$name"-*; do
    if [ "$old" != "$set_dir.part" ]; then rm -rf "$old"; fi
  done
  mv "$set_dir.part" "$set_dir"
fi
rm -rf "$out"
mkdir -p "$(dirname "$out")"
ln -s "$set_dir" "$out"
# The build's stamp is newer than everything it was made from.
touch "$set_dir/stamp"

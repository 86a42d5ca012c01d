#!/bin/sh
# Whether a Wine loader starts on this machine: exit 0 when it does; else
# one line on stdout saying why, exit 1. The 32-bit loader (the default) is
# a 32-bit program, so it is the probe of whether this kernel runs them.
# Usage: loader_starts.sh [LOADER]
loader=${1:-/usr/lib/wine/wine}
if [ ! -x "$loader" ]; then
  echo "$loader is not installed"
  exit 1
fi
if ! why=$("$loader" --version 2>&1); then
  echo "this machine cannot start $loader (${why##*: })"
  exit 1
fi

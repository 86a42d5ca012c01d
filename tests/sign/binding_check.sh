#!/usr/bin/env bash
# Runs sign_binding_check under Wine beside a stand-in "wintrust.dll" that
# Wine is told to prefer over its own.
# Usage: binding_check.sh <Sign.dll> <sign_binding_check.exe> <complete wintrust.dll>
#                         <incomplete wintrust.dll> <fixtures dir>
set -euo pipefail
dll=$1 checker=$2 complete=$3 incomplete=$4 fx=$5
work=$(mktemp -d /tmp/tv-signbind.XXXXXX)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="wintrust=n;mscoree,mshtml=;winemenubuilder.exe=d"
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$work/prefix
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

status=0
for mode in incomplete retry race catalog; do
  mkdir -p "$work/$mode"
  cp "$dll" "$checker" "$work/$mode/"
  if [ "$mode" = incomplete ]; then cp "$incomplete" "$work/$mode/"; else cp "$complete" "$work/$mode/"; fi
  echo "-- $mode"
  "$(sh "$(dirname "${BASH_SOURCE[0]}")/../wine/loader.sh" "$checker")" "$work/$mode/$(basename "$checker")" \
    "Z:$(echo "$work/$mode/Sign.dll" | tr / '\\')" "$mode" \
    "Z:$(echo "$fx/leaf.der" | tr / '\\')" || status=1
done
exit $status

#!/bin/sh
# Runs one x64 Windows program under wine64, as ctest's emulator for the x64
# build. It uses $WINEPREFIX when the caller has prepared one (the test
# command makes one fresh prefix per run); otherwise a private prefix that
# is removed afterwards.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -z "$WINEPREFIX" ]; then
  WINEPREFIX=$(mktemp -d /tmp/tv-wine.XXXXXX)
  export WINEPREFIX
  trap 'wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
fi
/usr/lib/wine/wine64 "$@"

#!/bin/sh
# Runs one Windows program under Wine, as ctest's emulator for the Windows
# builds: a 32-bit (x86) program with Wine's 32-bit loader, anything else
# (an x64 program, or a tool of the prefix in a 64-bit one) with wine64.
# It uses $WINEPREFIX when the caller has prepared one (the test command
# makes one fresh prefix per run); otherwise a private 64-bit prefix (with
# WoW64 when Wine's 32-bit part is installed) that is removed afterwards.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
here=$(dirname "$0")
if [ -z "$WINEPREFIX" ]; then
  WINEPREFIX=$(mktemp -d /tmp/tv-wine.XXXXXX)
  export WINEPREFIX
  trap 'wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
  "$(sh "$here/loader.sh")" wineboot -i >/dev/null 2>&1
fi
"$(sh "$here/loader.sh" "$1")" "$@"

#!/bin/sh
# Prints the Wine loader for a program: /usr/lib/wine/wine for a 32-bit
# Windows program (x86, machine 0x14c) or in a 32-bit prefix
# (WINEARCH=win32), /usr/lib/wine/wine64 otherwise. Usage: loader.sh [PROGRAM]
if [ "${WINEARCH:-}" = win32 ]; then echo /usr/lib/wine/wine; exit 0; fi
if [ -f "${1:-}" ]; then
  at=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  machine=$(od -An -tx2 -j$((at + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
  if [ "$machine" = 014c ]; then echo /usr/lib/wine/wine; exit 0; fi
fi
echo /usr/lib/wine/wine64

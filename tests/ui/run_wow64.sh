#!/usr/bin/env bash
# The WoW64 table (tests/scan/wow64_test.py) with its dialog rows: the
# console scanner and the real Torvane.exe in one 64-bit prefix with a
# private display.
# Usage: run_wow64.sh TORVANE.EXE UI_DRIVER.EXE SCANNER MAKE_DEMO RUN_SH
#                     SWEEP_TARGET SWEEP_TARGET_OTHER
. "$(dirname "$0")/wine_session.sh"
torvane=$1 driver=$2; shift 2
python3 "$(dirname "$0")/../scan/wow64_test.py" "$@" "$torvane" "$driver"

#!/usr/bin/env bash
# Runs the dialog test program (x64) under Wine with its own display and
# prefix. Usage: run_dialog_test.sh QUELLIX_DLG_TEST.EXE [gtest arguments]
. "$(dirname "$0")/wine_session.sh"
exe=$1; shift

# The drives whose letters the dialog lists: those the prefix maps.
drives=$(cd "$WINEPREFIX/dosdevices" && ls -d [a-z]: 2>/dev/null | tr -d ':' | tr a-z A-Z | sort | tr -d '\n')
export TV_UI_EXPECT_DRIVES=$drives
# The program's folder gets the logs: a copy in the prefix keeps them there.
mkdir -p "$WINEPREFIX/drive_c/tvtest"
cp "$exe" "$WINEPREFIX/drive_c/tvtest/"
trees=$WINEPREFIX/drive_c/tvtest/trees
python3 "$(dirname "$0")/make_tree.py" small "$trees/small"
python3 "$(dirname "$0")/make_tree.py" small "$trees/victims"
python3 "$(dirname "$0")/make_tree.py" big "$trees/big" 4000
export TV_UI_TREES='C:\tvtest\trees'
timeout 300 "$WINE" "C:\\tvtest\\$(basename "$exe")" "$@"

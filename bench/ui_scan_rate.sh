#!/usr/bin/env bash
# The dialog under Wine (x64 build), against the console scanner on the same
# generated tree, and its removal of many rows:
#   bench/ui_scan_rate.sh [FILES] [REMOVALS]     (defaults 20000 and 1500)
# Prints files per second for each, the dialog's share of the console's
# rate, the CPU each of the dialog's threads spends per file, what the
# dialog's own actions cost on its thread with the window shown and hidden
# (Wine paints some controls inside the call that changes them), the bare
# cost of one call into the dialog's thread, the shell's cost of moving REMOVALS files into the recycle bin one
# call each against one call for all, and the dialog removing REMOVALS rows
# with a probe that makes it repaint and answer a message every 20 ms.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
files=${1:-20000}
removals=${2:-1500}
bench=$root/build/x64/bench/ui_bench.exe
console=$root/dist/x64/torvane-scan.exe
# The trees' images come from the x64 build's own tv-make-pe.
make_pe=${TV_MAKE_PE:-$(sed -n 's/^TV_MAKE_PE:INTERNAL=//p' "$root/build/x64/CMakeCache.txt" 2>/dev/null)}
for f in "$bench" "$console" "$make_pe"; do
  [ -f "$f" ] || { echo "missing $f: build x64 first (scripts/build.sh x64)" >&2; exit 2; }
done
export TV_MAKE_PE=$make_pe

. "$root/tests/ui/wine_session.sh"
c=$WINEPREFIX/drive_c
mkdir -p "$c/bench"
cp "$bench" "$console" "$c/bench/"
python3 "$root/tests/ui/make_tree.py" big "$c/bench/big" "$files"
python3 "$root/tests/ui/make_tree.py" small "$c/bench/small"
mkdir -p "$c/bench/worms"
for i in $(seq "$removals"); do cp "$c/bench/small/a_worm.exe" "$c/bench/worms/w$i.exe"; done
sync

# Console: wall time of a scan less that of a start that scans nothing.
now() { date +%s.%N; }
"$WINE" 'C:\bench\torvane-scan.exe' --help >/dev/null 2>&1 || true
t0=$(now); "$WINE" 'C:\bench\torvane-scan.exe' --help >/dev/null 2>&1 || true; t1=$(now)
out=$("$WINE" 'C:\bench\torvane-scan.exe' --json 'C:\bench\big' 2>/dev/null | tr -d '\r' || true); t2=$(now)
scanned=$(sed -n 's/.*"event":"summary","scanned":\([0-9]*\).*/\1/p' <<<"$out")
console_rate=$(python3 -c "print(round($scanned / (($t2 - $t1) - ($t1 - $t0))))")
echo "console: $scanned files in $(python3 -c "print(round(($t2 - $t1) - ($t1 - $t0), 3))") s = $console_rate files/s" \
  "($(python3 -c "print(round((($t2 - $t1) - ($t1 - $t0)) * 1000 / $scanned, 3))") ms per file)"

run() { "$WINE" 'C:\bench\ui_bench.exe' "$@" 2>&1 | tr -d '\r'; }
visible=$(run scan 'C:\bench\big')
echo "$visible"
run controls
run roundtrip
dialog_rate=$(sed -n 's/^dialog: .*= \([0-9]*\) files\/s.*/\1/p' <<<"$visible")
python3 -c "print('dialog / console: %.2f (target >= 0.5)' % ($dialog_rate / $console_rate))"

run shell 'C:\bench\small\a_worm.exe' 'C:\bench\shell' "$removals"
run remove 'C:\bench\worms'
echo "(target: $removals removals in at most 10 s, painting and answering throughout)"

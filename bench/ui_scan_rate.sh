#!/usr/bin/env bash
# The dialog under Wine (x64 build), against the console scanner on the same
# generated tree, and its removal of many rows:
#   bench/ui_scan_rate.sh [FILES] [REMOVALS] [RUNS]   (defaults 20000, 1500, 3)
# Prints files per second for each, in RUNS alternating runs of the console
# scanner (one job) and the dialog, each run's ratio and their median; then
# one profiled dialog run: the CPU each of its threads spends per file and
# what the dialog's thread spends per file in each kind of message; what the
# dialog's own actions cost on its thread with the window shown and hidden
# (Wine paints some controls inside the call that changes them), the bare
# cost of one call into the dialog's thread, the shell's cost of moving
# REMOVALS files into the recycle bin one call each against one call for
# all, and the dialog removing REMOVALS rows with a probe that makes it
# repaint and answer a message every 20 ms.
#
# Both rates are of the scan alone, as each program times it: the console
# scanner's own "seconds", and the dialog from the drop to its summary box
# (which includes its sweep of the running processes).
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

runs=${3:-3}
run() { "$WINE" 'C:\bench\ui_bench.exe' "$@" 2>&1 | tr -d '\r'; }
console_scan() {  # prints files/s of one single-job console scan
  local out scanned seconds
  out=$("$WINE" 'C:\bench\torvane-scan.exe' --jobs 1 --json 'C:\bench\big' 2>/dev/null | tr -d '\r' || true)
  scanned=$(sed -n 's/.*"event":"summary","scanned":\([0-9]*\).*/\1/p' <<<"$out")
  seconds=$(sed -n 's/.*"event":"summary".*"seconds":\([0-9.]*\).*/\1/p' <<<"$out")
  python3 -c "print(round($scanned / $seconds))"
}
console_scan >/dev/null  # the tree into the page cache
ratios=()
for i in $(seq "$runs"); do
  console_rate=$(console_scan)
  dialog=$(run scan 'C:\bench\big')
  dialog_rate=$(sed -n 's/^dialog: .*= \([0-9]*\) files\/s.*/\1/p' <<<"$dialog")
  ratio=$(python3 -c "print('%.2f' % ($dialog_rate / $console_rate))")
  ratios+=("$ratio")
  echo "run $i: console (--jobs 1) $console_rate files/s, dialog $dialog_rate files/s, ratio $ratio" \
    "(load $(cut -d' ' -f1 /proc/loadavg))"
done
python3 -c "import statistics, sys; print('dialog / console: median %.2f of %d runs (target >= 0.5)' % (statistics.median(map(float, sys.argv[1:])), len(sys.argv) - 1))" "${ratios[@]}"
run scan 'C:\bench\big' profile
run controls
run roundtrip

run shell 'C:\bench\small\a_worm.exe' 'C:\bench\shell' "$removals"
run remove 'C:\bench\worms'
echo "(target: $removals removals in at most 10 s, painting and answering throughout)"

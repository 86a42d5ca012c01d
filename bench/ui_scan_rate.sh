#!/usr/bin/env bash
# Scan rate through the dialog against the console scanner, on the same
# generated tree, both under Wine (x64 build):
#   bench/ui_scan_rate.sh [FILES]     (default 20000)
# Prints files per second for each and the dialog's share of the console's
# rate. The dialog refreshes its current-item and counters lines for every
# entry through calls into its thread; the console prints nothing per file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
files=${1:-20000}
dialog_test=$root/build/x64/program/ui/quellix_dlg_test.exe
console=$root/dist/x64/torvane-scan.exe
for f in "$dialog_test" "$console"; do
  [ -f "$f" ] || { echo "missing $f: build x64 first (scripts/build.sh x64)" >&2; exit 2; }
done

. "$root/tests/ui/wine_session.sh"
c=$WINEPREFIX/drive_c
mkdir -p "$c/bench"
cp "$dialog_test" "$console" "$c/bench/"
python3 "$root/tests/ui/make_tree.py" big "$c/bench/big" "$files"
sync

# Console: wall time of a scan less that of a start that scans nothing.
now() { date +%s.%N; }
"$WINE" 'C:\bench\torvane-scan.exe' --help >/dev/null 2>&1 || true
t0=$(now); "$WINE" 'C:\bench\torvane-scan.exe' --help >/dev/null 2>&1 || true; t1=$(now)
out=$("$WINE" 'C:\bench\torvane-scan.exe' --json 'C:\bench\big' 2>/dev/null | tr -d '\r' || true); t2=$(now)
scanned=$(sed -n 's/.*"event":"summary","scanned":\([0-9]*\).*/\1/p' <<<"$out")
console_rate=$(python3 -c "print(round($scanned / (($t2 - $t1) - ($t1 - $t0))))")
echo "console: $scanned files in $(python3 -c "print(round(($t2 - $t1) - ($t1 - $t0), 3))") s = $console_rate files/s"

TV_UI_TREES='C:\bench' TV_UI_BENCH_TREE='C:\bench\big' "$WINE" 'C:\bench\quellix_dlg_test.exe' \
  --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_ScanRate:*DISABLED_RoundTrip' \
  >"$tv_session_dir/dialog.txt" 2>&1 || true
grep -aE '^(dialog|round trip):' "$tv_session_dir/dialog.txt" | tr -d '\r' || { cat "$tv_session_dir/dialog.txt"; exit 1; }
dialog_rate=$(tr -d '\r' <"$tv_session_dir/dialog.txt" | sed -n 's/^dialog: .*= \([0-9]*\) files\/s.*/\1/p')
python3 -c "print('dialog / console: %.2f (target >= 0.5)' % ($dialog_rate / $console_rate))"

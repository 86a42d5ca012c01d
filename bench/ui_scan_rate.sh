#!/usr/bin/env bash
# The dialog under Wine (x64 build): its scan rate, and its removal of many
# rows:
#   [TV_BASE_UI_BENCH=OLD/ui_bench.exe] bench/ui_scan_rate.sh [FILES] [REMOVALS] [RUNS]
#                                                   (defaults 20000, 1500, 3)
# Prints files per second in RUNS runs over one generated tree, each run the
# console scanner (one job) and the dialog, and the medians and spreads;
# then where each one's scan time goes, side by side (ui_bench shares, whose
# source ui_scan_shares.cpp says how each share is timed): the file check,
# the calls into the dialog's thread (the work done there, and the hand-over
# there and back, which is the wait less that work) and the walk with the
# rest of the scan's bookkeeping, which is what the other two leave; with
# the file check step by step (open, size, mapping, view, the guarded
# check, unmapping and closing). Then the requests each makes to the Wine
# server per file, per thread, counted in the server's own trace of a scan
# of a small tree (count_server_requests.py): under Wine each is a round
# trip to another process, and on a loaded machine a wait for the
# processor, so this count, which load does not move, says much of the
# rate. Then one profiled dialog run: the CPU each of its threads spends per file
# and what the dialog's thread spends per file in each kind of message; what
# the dialog's own actions cost on its thread with the window shown and
# hidden (Wine paints some controls inside the call that changes them), the
# bare cost of one call into the dialog's thread, the shell's cost of moving
# REMOVALS files into the recycle bin one call each against one call for
# all, and the dialog removing REMOVALS rows with a probe that makes it
# repaint and answer a message every 20 ms.
#
# The dialog's yardstick is its own rate in an earlier build: with
# TV_BASE_UI_BENCH set to that build's bench/ui_bench.exe, e.g.
#   git worktree add ../old COMMIT && ../old/scripts/build.sh x64
#   TV_BASE_UI_BENCH=../old/build/x64/bench/ui_bench.exe bench/ui_scan_rate.sh 5000 200 12
# each run also scans the tree with that dialog, the two in alternating
# order so that the machine's drift falls on both alike, and the summary
# gives this dialog's rate over the earlier one's, run by run. The dialog's
# rate should stay that of the earlier build: the median ratio near 1,
# within the runs' spread. On a shared machine a run's rate can move by a
# fifth from one run to the next: take a dozen runs or more.
#
# The console's rate is printed beside it, with the ratio, as a description
# only: the console reads just the headers and code windows of each file and
# writes a line per entry, while the dialog maps each file under the
# read-fault guard and shows every entry in its window, so the console is
# the faster by a wide margin and the ratio is no target.
#
# Both rates are of the scan alone, as each program times it: the console
# scanner's own "seconds", and the dialog from the drop to its summary box
# (which includes its sweep of the running processes). The tree holds a
# worm image in every hundred files and 64-byte clean files, too short for
# the check's rules to read anything of: what it measures is the walk, the
# opening and mapping of each file and the dialog showing each entry.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
files=${1:-20000}
removals=${2:-1500}
bench=$root/build/x64/bench/ui_bench.exe
console=$root/dist/x64/torvane-scan.exe
# The trees' images come from the x64 build's own tv-make-pe.
make_pe=${TV_MAKE_PE:-$(sed -n 's/^TV_MAKE_PE:INTERNAL=//p' "$root/build/x64/CMakeCache.txt" 2>/dev/null)}
base=${TV_BASE_UI_BENCH:-}
for f in "$bench" "$console" "$make_pe" ${base:+"$base"}; do
  [ -f "$f" ] || { echo "missing $f: build x64 first (scripts/build.sh x64)" >&2; exit 2; }
done
export TV_MAKE_PE=$make_pe

. "$root/tests/ui/wine_session.sh"
c=$WINEPREFIX/drive_c
mkdir -p "$c/bench"
cp "$bench" "$console" "$c/bench/"
if [ -n "$base" ]; then mkdir -p "$c/bench/base" && cp "$base" "$c/bench/base/ui_bench.exe"; fi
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
dialog_scan() {  # prints files/s of one dialog scan by C:\bench\$1ui_bench.exe
  local out rate
  out=$("$WINE" "C:\\bench\\$1ui_bench.exe" scan 'C:\bench\big' 2>&1 | tr -d '\r') || true
  rate=$(sed -n 's/^dialog: .*= \([0-9]*\) files\/s.*/\1/p' <<<"$out")
  # A scan that gives no rate is told, with what the bench said, and its
  # run is left out of the figures rather than ending the others.
  [ -n "$rate" ] || { printf 'the dialog scan of C:\\bench\\%sui_bench.exe gave no rate:\n%s\n' "$1" "$out" >&2; return 0; }
  echo "$rate"
}
console_scan >/dev/null  # the tree into the page cache
console_rates=() dialog_rates=() base_rates=()
for i in $(seq "$runs"); do
  console_rate=$(console_scan) base_rate=
  if [ -z "$base" ]; then
    dialog_rate=$(dialog_scan '')
  elif ((i % 2)); then
    dialog_rate=$(dialog_scan '') base_rate=$(dialog_scan 'base\')
  else
    base_rate=$(dialog_scan 'base\') dialog_rate=$(dialog_scan '')
  fi
  if [ -z "$dialog_rate" ] || { [ -n "$base" ] && [ -z "$base_rate" ]; }; then
    echo "run $i: left out (a dialog scan gave no rate)"
    continue
  fi
  console_rates+=("$console_rate") dialog_rates+=("$dialog_rate")
  line="console (--jobs 1) $console_rate files/s, dialog $dialog_rate files/s"
  [ -z "$base" ] || { base_rates+=("$base_rate"); line+=", earlier dialog $base_rate files/s"; }
  echo "run $i: $line (load $(cut -d' ' -f1 /proc/loadavg))"
done
((${#dialog_rates[@]})) || { echo "no dialog scan gave a rate" >&2; exit 1; }
python3 - "${console_rates[*]}" "${dialog_rates[*]}" "${base_rates[*]}" <<'PY'
import statistics, sys
console, dialog, base = ([float(x) for x in arg.split()] for arg in sys.argv[1:4])
def spread(values, fmt='%.0f'):
    return ('median ' + fmt + ' (' + fmt + ' to ' + fmt + ')') % (statistics.median(values), min(values), max(values))
print('console (--jobs 1): %s files/s of %d runs' % (spread(console), len(console)))
print('dialog: %s files/s' % spread(dialog))
print('dialog / console: %s (a description, no target)' % spread([d / c for d, c in zip(dialog, console)], '%.2f'))
if base:
    print('earlier dialog: %s files/s' % spread(base))
    print('dialog / earlier dialog, run by run: %s' % spread([d / b for d, b in zip(dialog, base)], '%.3f'))
PY
run shares 'C:\bench\big' 3

# The server's trace is written by the server, to the standard error of the
# process that started it: a server of its own for each traced run.
python3 "$root/tests/ui/make_tree.py" big "$c/bench/traced" 300
trace=$tv_session_dir/server-trace.txt
count_requests() {  # label, program and arguments
  local label=$1; shift
  wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true
  WINEDEBUG=+server "$WINE" "$@" >/dev/null 2>"$trace" || true
  wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true
  python3 "$root/bench/count_server_requests.py" "$trace" "$label"
  rm -f "$trace"
}
count_requests 'dialog (300 files)' 'C:\bench\ui_bench.exe' scan 'C:\bench\traced'
count_requests 'console (300 files)' 'C:\bench\torvane-scan.exe' --jobs 1 'C:\bench\traced'

run scan 'C:\bench\big' profile
run controls
run roundtrip

run shell 'C:\bench\small\a_worm.exe' 'C:\bench\shell' "$removals"
run remove 'C:\bench\worms'
echo "(target: $removals removals in at most 10 s, painting and answering throughout)"

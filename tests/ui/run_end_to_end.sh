#!/usr/bin/env bash
# The real Torvane.exe under Wine, in a prefix whose only drive is C:, its
# own Windows files plus a small known tree and three running fake worms.
# A second program clicks Start, reads the summary box and the list, and
# removes every row; then the log beside the program and Wine's recycle
# bin are checked. Two links lead back up the known tree (made on the
# host's side: Wine 8 makes no junctions, and shows a host's link as the
# folder it leads to): the walk enters each folder once, so the counts are
# the tree's own.
# Usage: run_end_to_end.sh TORVANE.EXE UI_DRIVER.EXE FAKE_WORM.EXE
. "$(dirname "$0")/wine_session.sh"
here=$(cd "$(dirname "$0")" && pwd)
torvane=$1 driver=$2 fake_worm=$3
fail() { echo "FAIL: $*"; exit 1; }

c=$WINEPREFIX/drive_c
rm -f "$WINEPREFIX/dosdevices/z:"   # the whole computer is C: alone
mkdir -p "$c/tv" "$c/worms" "$c/known"
cp "$torvane" "$c/tv/Torvane.exe"
cp "$driver" "$c/ui_driver.exe"
python3 "$here/make_tree.py" small "$c/known"
ln -s "$c/known" "$c/known/loop"
ln -s "$c/known" "$c/known/sub/deep/up"
pids=()
for n in 1 2 3; do
  cp "$fake_worm" "$c/worms/w$n.exe"
  python3 "$here/make_tree.py" patch "$c/worms/w$n.exe"
done
# The sweep passes over the snapshot's first five entries (the system's own
# processes on Windows). A clean stand-in started first brings up Wine's
# service processes, so the fake worms come after them.
cp "$fake_worm" "$c/filler.exe"
"$WINE" 'C:\filler.exe' >/dev/null 2>&1 &
sleep 2
for n in 1 2 3; do
  "$WINE" "C:\\worms\\w$n.exe" >/dev/null 2>&1 &
  pids+=($!)
done
sleep 2
files_before=$(find "$c" -type f | wc -l)

"$WINE" 'C:\tv\Torvane.exe' >/dev/null 2>&1 &
torvane_pid=$!
scan=$(timeout 180 "$WINE" 'C:\ui_driver.exe' scan | tr -d '\r') || fail "driver: $scan"
echo "$scan"
remove=$(timeout 60 "$WINE" 'C:\ui_driver.exe' remove | tr -d '\r') || fail "driver: $remove"
echo "$remove"
timeout 30 "$WINE" 'C:\ui_driver.exe' close >/dev/null
timeout 30 tail --pid="$torvane_pid" -f /dev/null || fail "Torvane did not end"

# Three processes ended, and the walk found their images and the tree's
# four worms: ten detections.
summary=$(sed -n 's/^summary: //p' <<<"$scan")
[[ $summary =~ ^完成！共扫描文件([0-9]+)个，发现病毒10个。$ ]] || fail "summary '$summary'"
(( BASH_REMATCH[1] >= files_before )) || fail "scanned ${BASH_REMATCH[1]} < $files_before files on C:"
grep -qx "rows: 10" <<<"$scan" || fail "rows after the scan"
for n in 1 2 3; do
  grep -qx "row: w$n.exe(病毒进程) | Trojan.Morvex.Gen | C:\\\\worms\\\\w$n.exe | 1" <<<"$scan" || fail "process row w$n"
done
grep -qx 'row: d_worm.scr | Trojan.Morvex.Gen | C:\\known\\sub\\deep\\d_worm.scr | 1' <<<"$scan" || fail "file row"
grep -qx "status: 扫描完成" <<<"$scan" || fail "status after the scan"
for pid in "${pids[@]}"; do
  timeout 10 tail --pid="$pid" -f /dev/null || fail "fake worm $pid still runs"
done

# Seven distinct files removed; the process rows name files the walk's rows
# name too, and a file gone already is not counted again.
grep -qx "rows: 0" <<<"$remove" || fail "rows after removal"
grep -q "^counters: 扫描[0-9]*个文件.发现10个病毒.删除7个病毒$" <<<"$remove" || fail "counters after removal"
trashed=$(ls "$XDG_DATA_HOME/Trash/files" 2>/dev/null | sort | tr '\n' ' ')
[ "$trashed" = "a_worm.exe b_worm.dll c_worm.exe d_worm.scr w1.exe w2.exe w3.exe " ] || fail "trash holds '$trashed'"

# The log beside the program, in GBK: one line per ended process, per
# detection of the walk and per removed file.
logs=("$c"/tv/AntiVirusLog_*.txt)
[ ${#logs[@]} = 1 ] || fail "logs: ${logs[*]}"
log=$(iconv -f GBK -t UTF-8 "${logs[0]}") || fail "log is not GBK"
stamp='[0-9]{4}(_[0-9]{2}){5} '
[ "$(grep -cE "^${stamp}结束病毒进程:w[123]\.exe"$'\r'"$" <<<"$log")" = 3 ] || fail "termination lines"
[ "$(grep -cE "^${stamp}发现病毒文件：C:\\\\"  <<<"$log")" = 7 ] || fail "detection lines"
[ "$(grep -cE "^${stamp}删除病毒文件 C:\\\\" <<<"$log")" = 7 ] || fail "removal lines"
echo "end-to-end: as expected"

#!/usr/bin/env bash
# Pictures of the real dialog: Torvane.exe under Wine on a private display,
# C: holding a small tree with worm images.
#   OUTPUT.png   the dialog after a scan with detections, every row checked
#                (the README's picture)
#   OUTPUT/      the user guide's series, in the order a user meets them:
#                ready.png (just started), summary.png (the summary box at the
#                end of the scan), found.png (every row checked),
#                removed.png (after the checked rows were removed)
# Usage: make_screenshot.sh TORVANE.EXE UI_DRIVER.EXE OUTPUT.png|OUTPUT/
. "$(dirname "$0")/wine_session.sh"
here=$(cd "$(dirname "$0")" && pwd)
torvane=$1 driver=$2 out=$3

# A font with the Chinese glyphs in place of the dialog font.
for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "SimSun"; do
  "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Zen Hei" /f >/dev/null 2>&1
done
c=$WINEPREFIX/drive_c
rm -f "$WINEPREFIX/dosdevices/z:"
mkdir -p "$c/tv" "$c/Users/Public/Downloads"
cp "$torvane" "$c/tv/Torvane.exe"
cp "$driver" "$c/ui_driver.exe"
python3 "$here/make_tree.py" small "$c/Users/Public/Downloads/invoice_scan"

shoot() {  # output file
  sleep 1
  import -window root "$tv_session_dir/root.png"
  convert "$tv_session_dir/root.png" -bordercolor black -border 1 -trim +repage "$1"
  echo "wrote $1"
}
driver() { timeout "$1" "$WINE" 'C:\ui_driver.exe' "$2" >/dev/null; }

"$WINE" 'C:\tv\Torvane.exe' >/dev/null 2>&1 &
if [[ $out == *.png ]]; then
  driver 180 scan
  driver 30 select
  shoot "$out"
else
  mkdir -p "$out"
  driver 30 wait
  shoot "$out/ready.png"
  driver 180 scan-summary
  shoot "$out/summary.png"
  driver 30 ok
  driver 30 select
  shoot "$out/found.png"
  driver 30 delete
  shoot "$out/removed.png"
fi
driver 30 close

#!/usr/bin/env bash
# A picture of the real dialog after a scan with detections, for the
# README: Torvane.exe under Wine on a private display, C: holding a small
# tree with worm images, every row checked.
# Usage: make_screenshot.sh TORVANE.EXE UI_DRIVER.EXE OUTPUT.png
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

"$WINE" 'C:\tv\Torvane.exe' >/dev/null 2>&1 &
timeout 180 "$WINE" 'C:\ui_driver.exe' scan >/dev/null
timeout 30 "$WINE" 'C:\ui_driver.exe' select >/dev/null
sleep 1
import -window root "$tv_session_dir/root.png"
convert "$tv_session_dir/root.png" -bordercolor black -border 1 -trim +repage "$out"
timeout 30 "$WINE" 'C:\ui_driver.exe' close >/dev/null
echo "wrote $out"

# Sourced by the scripts that run programs with windows under Wine: a fresh
# private prefix (drive letters as a caller sets them up afterwards), a
# private X display, the Chinese locale (ANSI code page 936), and cleanup of
# both on exit however the script ends.
set -euo pipefail

tv_session_dir=$(mktemp -d /tmp/tv-ui.XXXXXX)
export WINEPREFIX=$tv_session_dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export XDG_DATA_HOME=$tv_session_dir/xdg   # Wine's recycle bin lives here
export HOME=$tv_session_dir/home
mkdir -p "$XDG_DATA_HOME" "$HOME"
# The loader for the caller's program (its first argument): Wine's 32-bit
# one for the x86 build or in a 32-bit prefix (WINEARCH=win32).
tv_wine_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../wine" && pwd)
WINE=$(sh "$tv_wine_dir/loader.sh" "${1:-}")

tv_xvfb_pid=
tv_cleanup() {
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  if [ -n "$tv_xvfb_pid" ]; then kill "$tv_xvfb_pid" 2>/dev/null || true; wait "$tv_xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tv_session_dir"
}
trap tv_cleanup EXIT

# A display number nobody holds, taken by the X server itself (-displayfd),
# which writes it once it accepts clients: two sessions starting at once
# each found the same number free and the second server failed, ending the
# first session's programs. Waited for up to a minute (an emulated machine
# is slow); a server that ends before it answers ends the wait.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tv_session_dir/display" >/dev/null 2>&1 &
tv_xvfb_pid=$!
tv_display=
for _ in $(seq 1200); do
  if read -r tv_display <"$tv_session_dir/display" 2>/dev/null; then break; fi
  tv_display=
  kill -0 "$tv_xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$tv_display" ] || { echo "the X server did not start" >&2; exit 1; }
export DISPLAY=:$tv_display

# Bounds for a boot that hangs, not for a slow one: an emulated machine
# takes minutes over what takes seconds here.
timeout 600 "$(sh "$tv_wine_dir/loader.sh")" wineboot -i >/dev/null 2>&1 || true
timeout 300 wineserver -w || true
# A boot cut short leaves a prefix where programs fail in ways that say
# nothing of the program (a 32-bit one: "could not load kernel32.dll").
# SysWOW64 is filled by Wine's 32-bit part, where 32-bit programs run.
tv_systems=(system32)
if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ] && "$tv_wine_dir/loader_starts.sh" >/dev/null; then
  tv_systems+=(syswow64)
fi
for tv_system in "${tv_systems[@]}"; do
  [ -f "$WINEPREFIX/drive_c/windows/$tv_system/kernel32.dll" ] ||
    { echo "FAIL: the Wine prefix did not boot (no $tv_system\\kernel32.dll)"; exit 1; }
done
# No window manager runs on the private display: unmanaged windows spare
# Wine its wait for a manager's answer whenever a window is hidden.
timeout 300 "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
timeout 120 "$tv_wine_dir/keep_server.sh"

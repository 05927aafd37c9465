#!/usr/bin/env bash
# tm60tool.exe under Wine at 120 and 144 dpi on a 1366 x 768 screen (run it under
# TM60_XVFB_SCREEN=1366x768x24 tests/smoke/with_xvfb.sh): the splash and the main window
# keep their described sizes, scaled, and lie on the screen where they fit; where they do
# not, their top-left corner is on it.
# Usage: dpi_wine_test.sh TM60TOOL_EXE TM60SIM WINEPREFIX
set -euo pipefail
exe=$(realpath "$1") sim=$2
WINEPREFIX=$(realpath -m "$3")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-wine-dpi-XXXXXX")
desktop='HKCU\Control Panel\Desktop'
sim_pid=
cleanup() {
  "$wine" taskkill /f /im tm60tool.exe >/dev/null 2>&1 || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  "$wine" reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true
  "$server" -w 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/com5"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "windows dpi: $*" >&2; exit 1; }
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
read -r W H < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

"$sim" --link "$work/com5" --model N 2>"$work/sim.log" & sim_pid=$!
for _ in $(seq 200); do [ -e "$work/com5" ] && break; sleep 0.05; done
ln -sf "$(readlink -f "$work/com5")" "$WINEPREFIX/dosdevices/com5"

geometry() { # WINDOW: x y width height, on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
on_screen() { # WHAT WINDOW WIDTH HEIGHT
  local x y w h
  read -r x y w h < <(geometry "$2")
  [ "$w" = "$3" ] && [ "$h" = "$4" ] || fail "$1 is ${w}x$h, not ${3}x$4"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] || fail "$1 at $x,$y: its top-left is off the ${W}x$H screen"
  if [ "$w" -le "$W" ] && [ $((x + w)) -gt "$W" ]; then fail "$1 at $x,$y (${w}x$h) runs off the right"; fi
  if [ "$h" -le "$H" ] && [ $((y + h)) -gt "$H" ]; then fail "$1 at $x,$y (${w}x$h) runs off the bottom"; fi
  echo "$1 ${w}x$h at $x,$y"
}

for dpi in 120 144; do
  "$wine" reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null || fail "reg add LogPixels"
  "$wine" "$exe" --lang zh >"$work/tool.log" 2>&1 & tool_pid=$!
  # 801 x 712 and 664 x 646 at 96 dpi, scaled and rounded half up.
  scaled() { echo $(((2 * $1 * dpi + 96) / 192)); }
  splash=$(timeout 60 xdotool search --sync --onlyvisible --name '^Form1$' | head -1) ||
    fail "$dpi dpi: no splash ($(tr -d '\r' <"$work/tool.log" | tail -5))"
  on_screen "$dpi dpi: the splash" "$splash" "$(scaled 801)" "$(scaled 712)"
  main=$(timeout 60 xdotool search --sync --onlyvisible --name '^TM60 变送器 调试软件 ' | head -1) ||
    fail "$dpi dpi: no main window ($(tr -d '\r' <"$work/tool.log" | tail -5))"
  on_screen "$dpi dpi: the main window" "$main" "$(scaled 664)" "$(scaled 646)"
  "$wine" taskkill /f /im tm60tool.exe >/dev/null 2>&1 || true
  wait "$tool_pid" 2>/dev/null || true
done
echo "windows dpi: splash and main window on a ${W}x$H screen at 120 and 144 dpi: ok"

#!/usr/bin/env bash
# tm60tool.exe under Wine and Xvfb against tm60-sim on Wine's COM5, driven from outside
# with xdotool at the window's places: the splash, the main window's size, 打开, 读取所有,
# an offset written and read back, the frames in the monitor, the settings in the
# registry, a screenshot; then a start with no port at all, and its warning.
# Usage: window_e2e_wine_test.sh TM60TOOL_EXE TM60SIM WINEPREFIX [SCREENSHOT.png]
# (run under xvfb-run)
set -euo pipefail
# The machine's own serial devices become Wine's COM ports too; where a mount namespace
# can be had, they are hidden (bound to /dev/null, which does not open as a port), so that
# the simulator's port is the only one and a start without it has none.
if [ -z "${TM60_DEVICES_HIDDEN:-}" ] && [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  exec unshare -m env TM60_DEVICES_HIDDEN=1 bash -c \
    'for d in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
       [ -e "$d" ] && mount --bind /dev/null "$d"
     done
     exec "$0" "$@"' "$0" "$@"
fi
exe=$(realpath "$1") sim=$2 shot=${4:-}
WINEPREFIX=$(realpath -m "$3")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-wine-window-XXXXXX")
sim_pid=
tool_pid=
cleanup() {
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/com5"
  [ -n "${TM60_DEVICES_HIDDEN:-}" ] && /usr/lib/wine/wineserver64 -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  # A picture of the screen at the failure, where asked for.
  [ -n "${TM60_FAIL_SCREENSHOT:-}" ] && import -window root "$TM60_FAIL_SCREENSHOT" 2>/dev/null
  echo "windows window: $*" >&2
  exit 1
}

[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
"$wine" reg delete 'HKCU\Software\tm60tool' /f >/dev/null 2>&1 || true

"$sim" --link "$work/com5" --model N --verbose 2>"$work/sim.log" & sim_pid=$!
for _ in $(seq 200); do [ -e "$work/com5" ] && break; sleep 0.05; done
[ -e "$work/com5" ] || fail "the simulator made no link"
ln -sf "$(readlink -f "$work/com5")" "$WINEPREFIX/dosdevices/com5"

size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
find_window() { timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -1; }
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep 0.2; }
# A text field's content, through the clipboard Wine shares with X.
field() { # X Y
  printf '' | xclip -selection clipboard
  click "$1" "$2"
  xdotool key ctrl+a ctrl+c
  local text=
  for _ in $(seq 100); do
    text=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') && [ -n "$text" ] && break
    sleep 0.05
  done
  printf '%s' "$text"
}
type_into() { # X Y TEXT
  click "$1" "$2"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 "$3"
}
wait_field() { # WHAT X Y EXPECTED
  local got=
  for _ in $(seq 40); do
    got=$(field "$2" "$3")
    [ "$got" = "$4" ] && return 0
    sleep 0.25
  done
  fail "$1: \"$got\", not \"$4\" (simulator: $(tail -3 "$work/sim.log"))"
}

# The Chinese window, whatever the language of the prefix.
start=$(date +%s%N)
"$wine" "$exe" --lang zh >"$work/tool.log" 2>&1 & tool_pid=$!
splash=$(find_window '^Form1$') || fail "no splash window"
splash_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$(size "$splash")" = 801x712 ] || fail "the splash is $(size "$splash")"
main=$(find_window '^TM60 变送器 调试软件 ') || fail "no main window"
[ "$(size "$main")" = 664x646 ] || fail "the main window is $(size "$main")"
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1 && fail "the splash did not close"

# COM5 and 9600 baud in the port panel, station address 1; 打开, then 读取所有: both
# channels' temperatures.
click 56 82
xdotool type --delay 30 COM5
xdotool key Return
click 136 83
xdotool type --delay 30 9600
xdotool key Return
type_into 623 97 "1"
click 131 106
click 103 235
wait_field "CH1 after 读取所有" 64 168 "25"
wait_field "CH2 after 读取所有" 64 198 "25.3"

# Offset 1: 0.5 set, the field cleared, 读取 reads 0.5 back.
type_into 319 168 "0.5"
click 252 171
sleep 1
type_into 319 168 "0"
click 388 171
wait_field "offset 1 read back" 319 168 "0.5"

if [ -n "$shot" ]; then
  sleep 0.5
  import -window "$main" "$shot"
  [ "$(identify -format '%wx%h' "$shot")" = 664x646 ] || fail "the screenshot is $(identify -format '%wx%h' "$shot")"
fi

# The frames in the monitor: the read of both channels and its answer, in hex.
monitor=$(field 330 581)
grep -q '发送:' <<<"$monitor" || fail "no sent frame in the monitor: $monitor"
grep -q '接收:' <<<"$monitor" || fail "no received frame in the monitor: $monitor"
grep -qi '01 03 ' <<<"$monitor" || fail "no read frame in the monitor: $monitor"

# The settings: in the registry under the executable's base name.
reg=$("$wine" reg query 'HKCU\Software\tm60tool' /s 2>/dev/null | tr -d '\r')
grep -q 'ComPort *REG_SZ' <<<"$reg" || fail "no ComPort in the registry: $reg"
grep -q 'Baudrate *REG_SZ *5$' <<<"$reg" || fail "no Baudrate 5 (9600) in the registry: $reg"

kill "$tool_pid" 2>/dev/null || true
wait "$tool_pid" 2>/dev/null || true
tool_pid=
/usr/lib/wine/wineserver64 -w 2>/dev/null || true

# No port at all: the warning before the main window.
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=
rm -f "$WINEPREFIX/dosdevices/com5"
if [ -z "${TM60_DEVICES_HIDDEN:-}" ] && compgen -G '/dev/tty[SUA]*' >/dev/null; then
  echo "windows window: the machine's serial devices could not be hidden; the start without a port is not checked"
  echo "windows window: splash in ${splash_ms} ms, main window, open, read all, offset written" \
    "and read back, monitor, registry: ok"
  exit 0
fi
"$wine" "$exe" --lang zh >"$work/tool2.log" 2>&1 & tool_pid=$!
warning=$(find_window '^警告$') || fail "no warning without a port"
xdotool search --onlyvisible --name '^TM60 变送器 调试软件 ' >/dev/null 2>&1 &&
  fail "the main window showed before the warning"
xdotool key --window "$warning" Return
find_window '^TM60 变送器 调试软件 ' >/dev/null || fail "no main window after the warning"
echo "windows window: splash in ${splash_ms} ms, main window, open, read all, offset written" \
  "and read back, monitor, registry, no-port warning: ok"

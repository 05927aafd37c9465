#!/usr/bin/env bash
# tm60tool.exe under Wine and Xvfb against tm60-sim on Wine's COM5, driven from outside
# with xdotool at the window's places: the splash, the main window's size, 打开, 读取所有,
# an offset written and read back, the frames in the monitor, every other button, the
# settings in the registry, a screenshot, a pulled adapter and the port opened again; then
# a start with no port at all, and its warning.
# Usage: window_e2e_wine_test.sh TM60TOOL_EXE TM60SIM WINEPREFIX [SCREENSHOT.png]
# (run under Xvfb: tests/smoke/with_xvfb.sh)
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
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  click "$1" "$2"
  xdotool key ctrl+a ctrl+c
  local text=
  for _ in $(seq 100); do
    text=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') && [ -n "$text" ] && break
    sleep 0.05
  done
  printf '%s' "$text"
}
message() { # the text of the message box on screen, empty when there is none
  local box text=
  box=$(xdotool search --onlyvisible --name '^tm60tool$' 2>/dev/null | head -1) || true
  [ -n "$box" ] || return 0
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  for _ in $(seq 40); do
    # A click on the box's margin gives it the focus; a Windows message box copies its
    # title, text and buttons on Ctrl+C. A box that has just closed is no message.
    xdotool mousemove --window "$box" 6 6 click 1 key ctrl+c 2>/dev/null || return 0
    text=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') && [ -n "$text" ] && break
    sleep 0.25
  done
  printf '%s' "${text:-a message box}"
}
type_into() { # X Y TEXT
  click "$1" "$2"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 -- "$3"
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

# The other buttons, as a user presses them: each one's request is answered (the monitor
# shows one received frame more, and no message comes up), and values typed into the
# fields are written and read back. Places are the buttons' centres.
received() { field 330 581 | grep -c '^接收:' || true; }
press() { # WHAT X Y
  local before after shown
  before=$(received)
  click "$2" "$3"
  for _ in $(seq 40); do
    shown=$(message)
    [ -z "$shown" ] || fail "$1: a message came up: $shown"
    after=$(received)
    [ "$after" -gt "$before" ] && return 0
    sleep 0.25
  done
  fail "$1: no answer in the monitor (simulator: $(tail -2 "$work/sim.log"))"
}
while read -r what x y; do
  press "$what" "$x" "$y"
done <<'BUTTONS'
读取CH1 157 168
读取CH2 157 198
偏移值-读取所有 370 236
偏移值-设置所有 268 236
B值-读取CH2 602 204
B值-读取所有 606 234
B值-设置所有 496 234
站地址-读取 173 300
站地址-设置 48 300
波特率-读取 391 298
波特率-设置 245 298
停止位-读取 176 364
停止位-设置 48 364
校验-读取 388 364
校验-设置 246 364
NTC-读取CH1 602 297
NTC-读取CH2 602 328
NTC-读取所有 535 356
模块温度-读取 164 428
ID-读取 379 426
传感器类型-读取 604 419
更新速度-读取 173 492
更新速度-设置 48 492
BUTTONS
type_into 319 198 "-1.5"
press "偏移值2-设置" 252 201
type_into 319 198 "0"
press "偏移值2-读取" 388 201
wait_field "offset 2 read back" 319 198 "-1.5"
type_into 527 172 "3435"
press "B值CH1-设置" 464 172
type_into 527 172 "0"
press "B值CH1-读取" 602 172
wait_field "B value 1 read back" 527 172 "3435"
# The two Reset buttons only fill their fields.
type_into 319 168 "7"
type_into 319 198 "7"
click 397 146
wait_field "offset 1 after Reset" 319 168 "0"
wait_field "offset 2 after Reset" 319 198 "0"
type_into 527 172 "1"
click 617 146
wait_field "B value 1 after Reset" 527 172 "3950"
wait_field "B value 2 after Reset" 527 204 "3950"
# 复位通信参数: the echo matches, and the window says so.
click 323 108
find_window '^tm60tool$' >/dev/null || fail "no message after 复位通信参数"
shown=$(message)
grep -q '复位成功' <<<"$shown" || fail "the message after 复位通信参数: $shown"
xdotool key Return
for _ in $(seq 100); do [ -z "$(message)" ] && break; sleep 0.1; done
press "重启模块" 406 108

# The settings: in the registry under the executable's base name.
reg=$("$wine" reg query 'HKCU\Software\tm60tool' /s 2>/dev/null | tr -d '\r')
grep -q 'ComPort *REG_SZ' <<<"$reg" || fail "no ComPort in the registry: $reg"
grep -q 'Baudrate *REG_SZ *5$' <<<"$reg" || fail "no Baudrate 5 (9600) in the registry: $reg"

# A pulled adapter: the simulator's end of the line goes with the port open. 读取所有
# fails with its message, 关闭 closes, and with the adapter back 打开 and 读取所有 work again.
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=
click 103 235
find_window '^tm60tool$' >/dev/null || fail "no message after the line went"
shown=$(message)
grep -q '串口发送失败!' <<<"$shown" || fail "the message after the line went: \"$shown\""
xdotool key Return
for _ in $(seq 100); do [ -z "$(message)" ] && break; sleep 0.1; done
click 65 106
"$sim" --link "$work/com5" --model N --ch1 30.5 --verbose 2>>"$work/sim.log" & sim_pid=$!
for _ in $(seq 200); do [ -e "$work/com5" ] && break; sleep 0.05; done
ln -sf "$(readlink -f "$work/com5")" "$WINEPREFIX/dosdevices/com5"
click 131 106
click 103 235
wait_field "CH1 after the adapter came back" 64 168 "30.5"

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
    "and read back, monitor, every button, registry, pulled adapter: ok"
  exit 0
fi
"$wine" "$exe" --lang zh >"$work/tool2.log" 2>&1 & tool_pid=$!
warning=$(find_window '^警告$') || fail "no warning without a port"
xdotool search --onlyvisible --name '^TM60 变送器 调试软件 ' >/dev/null 2>&1 &&
  fail "the main window showed before the warning"
xdotool key --window "$warning" Return
find_window '^TM60 变送器 调试软件 ' >/dev/null || fail "no main window after the warning"
echo "windows window: splash in ${splash_ms} ms, main window, open, read all, offset written" \
  "and read back, monitor, every button, registry, pulled adapter, no-port warning: ok"

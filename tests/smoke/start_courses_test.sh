#!/usr/bin/env bash
# The two ways the real tm60tool starts, watched from outside under Xvfb, with or
# without a window manager:
# - with a port: while the splash counts its last ticks, the main window is the active
#   window in front of it; then the splash closes;
# - without any port: "未发现串口!" shows; once it is dismissed, the splash still closes
#   within its countdown and the main window is the active window.
# Usage: start_courses_test.sh TM60TOOL TM60SIM X_SPLASH_WATCH [openbox|xfwm4]
#   (run under Xvfb: tests/smoke/with_xvfb.sh)
set -euo pipefail
tool=$1 sim=$2 splash_watch=$3 wm=${4:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-start-XXXXXX")
pids=()
tool_pid=
watch_pid=
cleanup() {
  # Last started, first stopped: the window manager before its bus. A process that does
  # not end on SIGTERM within 5 s is killed, so the test never waits on one forever.
  local all=() i p
  [ -n "$tool_pid" ] && all+=("$tool_pid")
  [ -n "$watch_pid" ] && all+=("$watch_pid")
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do all+=("${pids[i]}"); done
  for p in "${all[@]}"; do kill "$p" 2>/dev/null || true; done
  for _ in $(seq 50); do
    local left=0
    for p in "${all[@]}"; do kill -0 "$p" 2>/dev/null && left=1; done
    [ "$left" = 0 ] && break
    sleep 0.1
  done
  for p in "${all[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "start${wm:+ under $wm}: $*" >&2
  [ -s "$work/tool.log" ] && sed 's/^/  tool: /' "$work/tool.log" >&2
  exit 1
}

if [ "$wm" = xfwm4 ]; then
  # xfwm4 reads its settings over a session bus and stops without one. The bus is
  # this test's own, killed with it, and its output (and that of every service it
  # starts) goes to a file: a service that outlives the test must not hold the
  # test's output open. No accessibility bus: nothing here needs one.
  export NO_AT_BRIDGE=1 GTK_A11Y=none
  mkfifo "$work/bus"
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" \
    </dev/null >"$work/bus.log" 2>&1 &
  pids+=($!)
  read -r -t 30 DBUS_SESSION_BUS_ADDRESS <"$work/bus" ||
    fail "the session bus did not start: $(cat "$work/bus.log")"
  export DBUS_SESSION_BUS_ADDRESS
fi
case "$wm" in
  "") ;;
  openbox) openbox --sm-disable >"$work/wm.log" 2>&1 & pids+=($!) ;;
  xfwm4) xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 & pids+=($!) ;;
  *) fail "unknown window manager $wm" ;;
esac
if [ -n "$wm" ]; then
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    fail "the window manager did not start: $(cat "$work/wm.log")"
fi

"$sim" --link "$work/ttyTM60" 2>"$work/sim.log" &
pids+=($!)
for _ in $(seq 200); do [ -e "$work/ttyTM60" ] && break; sleep 0.05; done
[ -e "$work/ttyTM60" ] || fail "the simulator made no link"

unset QT_QPA_PLATFORM
# The Chinese window, whatever the machine's language.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
export XDG_CONFIG_HOME="$work/config"

hex() { printf '0x%x' "$1"; }
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true; }

wait_visible() { # NAME: prints the window's id once it is on screen (at most 20 s)
  local w
  for _ in $(seq 2000); do
    w=$(visible "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.01
  done
  return 1
}

start_tool() {
  if [ -n "$wm" ]; then
    # Watching from before the start; a loop of xprop calls is too slow on a loaded machine.
    "$splash_watch" Form1 'TM60 变送器 调试软件 ' 120 >"$work/watch.out" 2>&1 &
    watch_pid=$!
  fi
  "$tool" 2>"$work/tool.log" &
  tool_pid=$!
}
stop_tool() {
  kill "$tool_pid" 2>/dev/null || true
  wait "$tool_pid" 2>/dev/null || true
  tool_pid=
}

# Follows the splash until it closes (at most 20 s). Under a window manager, every
# change of the stacking order or of the active window while both windows are managed
# records whether the main window was active and in front; the last such look must say
# yes, and the main window must be the active window once the splash has gone.
watch_splash_close() {
  local main out
  main=$(hex "$1")
  if [ -n "$wm" ]; then
    wait "$watch_pid" || fail "$2: $(cat "$work/watch.out")"
    watch_pid=
    out=$(cat "$work/watch.out")
    [ "$(sed -n 's/^main //p' <<<"$out")" = "$main" ] ||
      fail "$2: the window manager's main window is not the one on screen: $out"
    [ "$(sed -n 's/^looks //p' <<<"$out")" -gt 0 ] ||
      fail "$2: the main window and the splash were never seen together"
    [ "$(sed -n 's/^last //p' <<<"$out")" = front ] ||
      fail "$2: while the splash counted, the main window was $(sed -n 's/^last //p' <<<"$out")"
    [ "$(sed -n 's/^active-after //p' <<<"$out")" = front ] ||
      fail "$2: the main window is not active after the splash"
  fi
  for _ in $(seq 2000); do
    [ -z "$(visible '^Form1$')" ] && break
    sleep 0.01
  done
  [ -z "$(visible '^Form1$')" ] || fail "$2: the splash did not close"
}

# With a port.
export TM60_PORTS="$work/ttyTM60"
start_tool
main=$(wait_visible '^TM60 变送器 调试软件 ') || fail "no main window"
watch_splash_close "$main" "with a port"
stop_tool

# Without any port: the warning, then the main window.
export TM60_PORTS="$work/none"
start_tool
box=$(wait_visible '^警告$') || fail "no warning without a port"
[ -z "$(visible '^TM60 变送器 调试软件 ')" ] || fail "the main window showed before the warning"
xdotool windowfocus --sync "$box" 2>/dev/null || true
# The box closes on the key press; the release then finds no window, which xdotool reports.
xdotool key --window "$box" Return 2>/dev/null || true
main=$(wait_visible '^TM60 变送器 调试软件 ') || fail "no main window after the warning"
watch_splash_close "$main" "without a port"
kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended"
stop_tool
echo "start${wm:+ under $wm}: with and without a port: ok"

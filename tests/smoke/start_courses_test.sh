#!/usr/bin/env bash
# The two ways the real tm60tool starts, watched from outside under Xvfb, with or
# without a window manager:
# - with a port: while the splash counts its last ticks, the main window is the active
#   window in front of it; then the splash closes;
# - without any port: "未发现串口!" shows; once it is dismissed, the splash still closes
#   within its countdown and the main window is the active window.
# Usage: start_courses_test.sh TM60TOOL TM60SIM [openbox|xfwm4]   (run under xvfb-run)
set -euo pipefail
tool=$1 sim=$2 wm=${3:-}
if [ "$wm" = xfwm4 ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # xfwm4 reads its settings over the session bus and stops without one.
  exec dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-start-XXXXXX")
pids=()
tool_pid=
cleanup() {
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "start${wm:+ under $wm}: $*" >&2
  [ -s "$work/tool.log" ] && sed 's/^/  tool: /' "$work/tool.log" >&2
  exit 1
}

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
# The window manager's view: client windows bottom to top, then the active window.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ,; }
active() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }
above() { # in the stacking list $1, is window $2 above window $3?
  local seen_below=0 w
  for w in $1; do
    [ "$w" = "$3" ] && seen_below=1
    [ "$w" = "$2" ] && { [ "$seen_below" = 1 ]; return; }
  done
  return 1
}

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
  "$tool" 2>"$work/tool.log" &
  tool_pid=$!
}
stop_tool() {
  kill "$tool_pid" 2>/dev/null || true
  wait "$tool_pid" 2>/dev/null || true
  tool_pid=
}

# Follows the splash until it closes (at most 20 s). Under a window manager, every look
# that finds both windows on screen records whether the main window was active and in
# front; the last such look must say yes.
watch_splash_close() {
  local main splash list act last="" looks=0
  main=$(hex "$1")
  for _ in $(seq 2000); do
    splash=$(visible '^Form1$')
    [ -z "$splash" ] && break
    if [ -n "$wm" ]; then
      splash=$(hex "$splash")
      list=$(stacking)
      act=$(active)
      if grep -qw "$splash" <<<"$list" && grep -qw "$main" <<<"$list"; then
        looks=$((looks + 1))
        if above "$list" "$main" "$splash" && [ "$act" = "$main" ]; then last=front; else
          last="behind or inactive (stacking: $list; active: $act)"
        fi
      fi
    fi
    sleep 0.01
  done
  [ -z "$(visible '^Form1$')" ] || fail "$2: the splash did not close"
  if [ -n "$wm" ]; then
    [ "$looks" -gt 0 ] || fail "$2: the main window and the splash were never seen together"
    [ "$last" = front ] || fail "$2: while the splash counted, the main window was $last"
    [ "$(active)" = "$main" ] || fail "$2: the main window is not active after the splash"
  fi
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

#!/usr/bin/env bash
# Starts the real tm60tool under Xvfb against tm60-sim and watches it from outside:
# the splash (Form1, 801 x 712), then the main window (664 x 646), the splash gone,
# then 打开 opens the port, and a close of the main window ends the process with
# status 0, the port released.
# Usage: smoke_test.sh TM60TOOL TM60SIM X_CLOSE   (run under Xvfb: tests/smoke/with_xvfb.sh)
set -euo pipefail
tool=$1 sim=$2 xclose=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-smoke-XXXXXX")
sim_pid=
tool_pid=
cleanup() {
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "smoke: $*" >&2; exit 1; }
# Runs "$@" until it succeeds, for at most SECONDS: generous, as a loaded machine needs.
within() {
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.05
  done
}

"$sim" --link "$work/ttyTM60" --verbose 2>"$work/sim.log" &
sim_pid=$!
within 30 test -e "$work/ttyTM60" || fail "the simulator made no link"

export XDG_CONFIG_HOME="$work/config" TM60_PORTS="$work/ttyTM60"
unset QT_QPA_PLATFORM
# The Chinese window, whatever the machine's language.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=
"$tool" 2>"$work/tool.log" &
tool_pid=$!

size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
pty_open() { # is the simulator's pty open in the tool?
  local pty
  pty=$(readlink -f "$work/ttyTM60")
  ls -l "/proc/$tool_pid/fd" 2>/dev/null | grep -q -- "$pty"
}
splash_gone() { ! xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1; }
tool_ended() { ! kill -0 "$tool_pid" 2>/dev/null; }

splash=$(timeout 60 xdotool search --sync --onlyvisible --name '^Form1$' | head -1) ||
  fail "no splash window"
[ "$(size "$splash")" = 801x712 ] || fail "splash is $(size "$splash")"
main=$(timeout 60 xdotool search --sync --onlyvisible --name '^TM60 变送器 调试软件 ' | head -1) ||
  fail "no main window"
[ "$(size "$main")" = 664x646 ] || fail "main window is $(size "$main")"
within 30 splash_gone || fail "the splash did not close"

# 打开: the port panel's open button, at (131, 106) in the window.
xdotool mousemove --window "$main" 131 106 click 1
within 30 pty_open || fail "the port did not open: $(cat "$work/tool.log")"

"$xclose" "$main"
status=0
within 30 tool_ended || fail "the tool did not end after its window closed"
wait "$tool_pid" || status=$?
tool_pid=
[ "$status" = 0 ] || fail "the tool ended with status $status: $(cat "$work/tool.log")"
kill -0 "$sim_pid" 2>/dev/null || fail "the simulator died"
echo "smoke: splash, main window, clean exit: ok"

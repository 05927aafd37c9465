#!/usr/bin/env bash
# Runs a command under an Xvfb of its own. The server picks a free display itself
# (-displayfd), so runs side by side never race for one number as `xvfb-run -a` does.
# -noreset: without it the server resets whenever its last client leaves, and a program
# started in that moment finds no display.
# Usage: with_xvfb.sh COMMAND [ARG...]
# TM60_XVFB_SCREEN sets the screen (default 1024x768x24).
set -euo pipefail
dir=$(mktemp -d "${TMPDIR:-/tmp}/tm60-xvfb-XXXXXX")
xpid=
trap '[ -n "$xpid" ] && kill "$xpid" 2>/dev/null; [ -n "$xpid" ] && wait "$xpid" 2>/dev/null; rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "${TM60_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
xpid=$!
if ! read -r -t 60 number <"$dir/display"; then
  echo "with_xvfb: Xvfb did not start: $(cat "$dir/log")" >&2
  exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY
"$@"

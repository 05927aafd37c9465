#!/usr/bin/env bash
# tm60tool from a terminal without a display: --help and --version answer and exit 0;
# a start says in one line that it needs a graphical session and exits 1 (not Qt's
# abort); an unknown argument is refused with 2.
# Usage: command_line_test.sh TM60TOOL VERSION
set -euo pipefail
tool=$1 version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-cl-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "command line: $*" >&2; exit 1; }

run() { # ENV-ASSIGNMENTS... -- ARGS...: status in $rc, output in out and err
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${envs[@]}" "$tool" "$@" \
    >"$work/out" 2>"$work/err" </dev/null || rc=$?
}

for help in --help -h; do
  run -- "$help"
  [ "$rc" = 0 ] || fail "$help exits $rc: $(cat "$work/err")"
  for word in --lang --version TM60_PORTS QT_LOGGING_RULES dialout; do
    grep -q -- "$word" "$work/out" || fail "$help does not mention $word"
  done
done

run -- --version
[ "$rc" = 0 ] || fail "--version exits $rc"
[ "$(cat "$work/out")" = "tm60tool $version" ] || fail "--version prints \"$(cat "$work/out")\""

for display in "" DISPLAY=:9999 WAYLAND_DISPLAY=tm60-none; do
  run ${display:+"$display"} -- --lang en
  [ "$rc" = 1 ] || fail "with ${display:-no display}: status $rc, not 1"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "with ${display:-no display}: not one line: $(cat "$work/err")"
  grep -q 'needs a graphical session' "$work/err" || fail "with ${display:-no display}: $(cat "$work/err")"
done

run QT_QPA_PLATFORM=offscreen -- --lang en --frobnicate
[ "$rc" = 2 ] || fail "an unknown argument: status $rc, not 2"
grep -q -- '--frobnicate' "$work/err" || fail "an unknown argument is not named: $(cat "$work/err")"
echo "command line: --help, --version, no display, unknown argument: ok"

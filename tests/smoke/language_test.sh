#!/usr/bin/env bash
# The real tm60tool under Xvfb picks its language from the environment and --lang: the
# main window's title says which it took.
# Usage: language_test.sh TM60TOOL   (run under Xvfb: tests/smoke/with_xvfb.sh)
set -euo pipefail
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-lang-XXXXXX")
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM LANGUAGE LC_MESSAGES
# xdotool reads window names in the locale's encoding: a UTF-8 one for itself.
export LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" TM60_PORTS=/dev/null

title() { # LANG ARGS...: the title of the main window
  local lang=$1
  shift
  env -u LC_ALL LANG="$lang" "$tool" "$@" 2>"$work/tool.log" &
  pid=$!
  local w="" id name deadline=$((SECONDS + 60))
  # A loaded machine can take many seconds to map the window: wait for it, not for a count.
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
    # By process, then by the name as the window manager hints give it (_NET_WM_NAME):
    # a title in a locale the system lacks is not found by name.
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
      name=$(xdotool getwindowname "$id" 2>/dev/null || true)
      case "$name" in
        警告 | Warning) xdotool key --window "$id" Return 2>/dev/null || true ;; # no port
        "TM60 "*) w=$id ;;
      esac
    done
    [ -n "$w" ] && break
    sleep 0.05
  done
  [ -n "$w" ] && xdotool getwindowname "$w"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

check() { # EXPECTED-START LANG ARGS...
  local expected=$1
  shift
  local got
  got=$(title "$@")
  case "$got" in
    "$expected"*) ;;
    *)
      echo "language: with LANG=$1 ${*:2}: title \"$got\", not \"$expected...\"" >&2
      sed 's/^/  tool: /' "$work/tool.log" >&2
      exit 1
      ;;
  esac
}
check "TM60 Transmitter" en_US.UTF-8
check "TM60 变送器" zh_CN.UTF-8
check "TM60 变送器" C.UTF-8
check "TM60 Transmitter" C.UTF-8 --lang en
check "TM60 变送器" en_US.UTF-8 --lang zh
mkdir -p "$work/config"
printf '[Config]\nLanguage=en\n' > "$work/config/tm60tool.conf"
check "TM60 Transmitter" zh_CN.UTF-8
echo "language: environment, --lang and the Language setting: ok"

#!/usr/bin/env bash
# The restart and communication-reset codes in Wine's registry: the window's own reading
# (a program built under its name, tm60tool.exe) and tm60ctl.exe names find the same
# codes, from the user's key, from the machine's for a key the user's lacks, and the
# defaults for a value that is no text word.
# Usage: settings_wine_test.sh PROBE_EXE TM60CTL_EXE WINEPREFIX
set -euo pipefail
probe=$1 ctl=$2
WINEPREFIX=$(realpath -m "$3")
export WINEPREFIX WINEDEBUG=-all
wine=/usr/lib/wine/wine64
user='HKCU\Software\tm60tool\OrganizationDefaults\Config'
machine='HKLM\Software\tm60tool\OrganizationDefaults\Config'
fail() { echo "windows settings: $*" >&2; exit 1; }

[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"

clear_codes() {
  for key in "$user" "$machine"; do
    for name in RestartCode CommResetCode; do
      "$wine" reg delete "$key" /v "$name" /f >/dev/null 2>&1 || true
    done
  done
}
trap clear_codes EXIT
put() { # KEY NAME TYPE DATA
  "$wine" reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null || fail "reg add $*"
}
check() { # WHAT "RESTART RESET"
  local window names
  window=$("$wine" "$probe" 2>/dev/null | tr -d '\r') || fail "$1: the probe failed"
  names=$("$wine" "$ctl" names 2>/dev/null | tr -d '\r' |
    awk '$1 == "restart" { r = $3 } $1 == "reset-comm" { c = $3 } END { print r, c }') ||
    fail "$1: tm60ctl names failed"
  [ "$window" = "$2" ] || fail "$1: the window read \"$window\", not \"$2\""
  [ "$names" = "$2" ] || fail "$1: tm60ctl names shows \"$names\", not \"$2\""
}

clear_codes
check "no settings" "0x5AA5 0xA55A"
put "$user" RestartCode REG_SZ 0x1234
put "$user" CommResetCode REG_SZ 0xbeef
check "the user's key" "0x1234 0xBEEF"
"$wine" reg delete "$user" /v CommResetCode /f >/dev/null
put "$machine" CommResetCode REG_SZ 0x00FF
put "$machine" RestartCode REG_SZ 0x0042
check "the machine's key where the user's lacks one" "0x1234 0x00FF"
put "$user" RestartCode REG_DWORD 4660
check "a number, no hex word" "0x5AA5 0x00FF"
put "$user" RestartCode REG_MULTI_SZ 0x0007
check "a list of one" "0x0007 0x00FF"
echo "windows: the codes in the registry, as the window and tm60ctl.exe read them: ok"

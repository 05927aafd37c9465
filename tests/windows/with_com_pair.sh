#!/usr/bin/env bash
# Runs a Windows test under Wine with COM7 and COM8 of the prefix linked to each other
# through a pty pair, and TM60_TEST_COM_PAIR=7,8 telling the test so.
# Usage: with_com_pair.sh WINEPREFIX EXE [ARGS...]
set -euo pipefail
WINEPREFIX=$(realpath -m "$1")
export WINEPREFIX
shift
wine=/usr/lib/wine/wine64
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-compair-XXXXXX")
socat_pid=
cleanup() {
  [ -n "$socat_pid" ] && kill "$socat_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/com7" "$WINEPREFIX/dosdevices/com8"
  rm -rf "$work"
}
trap cleanup EXIT
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1
socat "pty,link=$work/a,raw,echo=0" "pty,link=$work/b,raw,echo=0" 2>"$work/socat.log" &
socat_pid=$!
for _ in $(seq 200); do [ -e "$work/a" ] && [ -e "$work/b" ] && break; sleep 0.05; done
[ -e "$work/a" ] && [ -e "$work/b" ] || { echo "with_com_pair: socat made no ptys" >&2; exit 1; }
mkdir -p "$WINEPREFIX/dosdevices"
ln -sf "$(readlink -f "$work/a")" "$WINEPREFIX/dosdevices/com7"
ln -sf "$(readlink -f "$work/b")" "$WINEPREFIX/dosdevices/com8"
TM60_TEST_COM_PAIR=7,8 "$wine" "$@"

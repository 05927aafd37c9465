#!/usr/bin/env bash
# tm60ctl.exe under Wine against tm60-sim, through Wine's serial layer: the simulators'
# ptys are Wine's COM5 and COM6. Read with --json, a write and its read-back, no answer,
# a missing port, Ctrl-C during a wait, backup and restore, a scan over both ports and
# one over every COM port that opens, a short watch to CSV, Chinese file names and °C in
# a console under code page 936, a port that dies under watch, and a restart code from
# the registry.
# Usage: e2e_wine_test.sh TM60CTL_EXE TM60SIM WINEPREFIX
set -euo pipefail
exe=$1 sim=$2
WINEPREFIX=$(realpath -m "$3")
export WINEPREFIX WINEDEBUG=-all
wine=/usr/lib/wine/wine64
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-wine-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/com4" "$WINEPREFIX/dosdevices/com5" "$WINEPREFIX/dosdevices/com6"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "windows: $*" >&2; exit 1; }

[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"

"$sim" --link "$work/com5" --model N 2>"$work/sim5.log" & pids+=($!)
"$sim" --link "$work/com6" --baud 57600 --address 37 2>"$work/sim6.log" & pids+=($!)
for _ in $(seq 200); do [ -e "$work/com5" ] && [ -e "$work/com6" ] && break; sleep 0.05; done
ln -sf "$(readlink -f "$work/com5")" "$WINEPREFIX/dosdevices/com5"
ln -sf "$(readlink -f "$work/com6")" "$WINEPREFIX/dosdevices/com6"

ctl() { "$wine" "$exe" "$@" 2>"$work/err" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
expect() { # WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1: \"$3\", not \"$2\" ($(tr -d '\r' <"$work/err"))"
}

expect "read --json" '{"ch1":25.0,"ch2":25.3}' "$(ctl -p COM5 -m N read ch1 ch2 --json)"
expect "write" 'offset1  0.5 °C' "$(ctl -p COM5 -m N write offset1=0.5)"
expect "read back" 'offset1  0.5 °C' "$(ctl -p COM5 -m N read offset1)"
status=0
ctl -p COM5 -a 9 --retries 0 --timeout 200 read ch1 >/dev/null || status=$?
expect "no answer, exit status" 1 "$status"
grep -q 'no answer from address 9 on COM5' "$work/err" || fail "no answer: $(cat "$work/err")"

status=0
ctl -p COM9 read ch1 >/dev/null || status=$?
expect "a missing port, exit status" 1 "$status"
expect "a missing port" "tm60ctl: COM9 does not exist: is the adapter plugged in? (Device Manager, Ports (COM & LPT))" \
  "$(tr -d '\r' <"$work/err")"

# Ctrl-C while an answer is awaited: the wait ends at once, not at its time-out.
start=$(date +%s%N)
"$wine" "$exe" -p COM5 -a 9 --retries 0 --timeout 20000 read ch1 >/dev/null 2>"$work/err" & ctl_pid=$!
sleep 2
kill -INT "$ctl_pid"
status=0
wait "$ctl_pid" || status=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
expect "Ctrl-C during the wait, exit status" 130 "$status"
[ "$elapsed" -lt 12000 ] || fail "Ctrl-C ended the 20 s wait only after $elapsed ms"

ctl -p COM5 -m N backup "$work/backup.json" >/dev/null || fail "backup: $(cat "$work/err")"
grep -q '"offset1": 0.5' "$work/backup.json" || fail "backup: $(cat "$work/backup.json")"
ctl -p COM5 -m N write offset1=-1 >/dev/null || fail "write: $(cat "$work/err")"
ctl -p COM5 -m N restore "$work/backup.json" >/dev/null || fail "restore: $(cat "$work/err")"
expect "restored" 'offset1  0.5 °C' "$(ctl -p COM5 -m N read offset1)"

scan=$(ctl scan --ports COM5,COM6 --bauds 57600,9600) || fail "scan: $(cat "$work/err")"
grep -q '^COM5 9600 none 1 1 ' <<<"$scan" || fail "scan found no module on COM5: $scan"
grep -q '^COM6 57600 none 1 37 ' <<<"$scan" || fail "scan found no module on COM6: $scan"

ctl -p COM5 watch --count 3 --interval 0 --csv "$work/watch.csv" >/dev/null ||
  fail "watch: $(cat "$work/err")"
rows=$(tr -d '\r' <"$work/watch.csv")
expect "csv header" 'time,address,ch1,ch2,error' "$(head -1 <<<"$rows")"
expect "csv rows" 4 "$(wc -l <<<"$rows" | tr -d ' ')"
grep -q ',1,25,25.3,$' <<<"$(sed -n 2p <<<"$rows")" || fail "csv row: $(sed -n 2p <<<"$rows")"
# Without --ports, every COM port that opens.
scan=$(ctl scan --bauds 57600,9600 --addresses 1,37) || fail "scan without --ports: $(cat "$work/err")"
grep -q '^COM5 9600 none 1 1 ' <<<"$scan" || fail "scan without --ports missed COM5: $scan"
grep -q '^COM6 57600 none 1 37 ' <<<"$scan" || fail "scan without --ports missed COM6: $scan"

# A Chinese Windows (code page 936): file names as typed, for every file tm60ctl opens,
# and °C in the console.
# The Chinese locale, made once beside the prefix (localedef takes seconds).
locales="$(dirname "$WINEPREFIX")/locales"
if [ ! -f "$locales/zh_CN.UTF-8/LC_CTYPE" ]; then
  mkdir -p "$locales"
  made=$(mktemp -d "$locales/.zh-XXXXXX")
  localedef -i zh_CN -f UTF-8 "$made/zh_CN.UTF-8" 2>/dev/null || fail "localedef zh_CN.UTF-8 failed"
  rm -rf "$locales/zh_CN.UTF-8"
  mv "$made/zh_CN.UTF-8" "$locales/" && rmdir "$made"
fi
zh() { env LOCPATH="$locales" LANG=zh_CN.UTF-8 "$@"; }
zhctl() { zh "$wine" "$exe" "$@" 2>"$work/err" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
folder="$work/测试 文件夹"
mkdir -p "$folder"
wfolder="Z:${folder//\//\\}"
zhctl -p COM5 -m N backup "$wfolder\\备份.json" >/dev/null || fail "backup to a Chinese name: $(cat "$work/err")"
grep -q '"offset1": 0.5' "$folder/备份.json" || fail "backup to a Chinese name: $(ls "$folder")"
zhctl -p COM5 -m N verify "$wfolder\\备份.json" >/dev/null || fail "verify of a Chinese name: $(cat "$work/err")"
ctl -p COM5 -m N write offset1=-1 >/dev/null || fail "write: $(cat "$work/err")"
zhctl -p COM5 -m N restore "$wfolder\\备份.json" >/dev/null || fail "restore of a Chinese name: $(cat "$work/err")"
expect "restored from a Chinese name" 'offset1  0.5 °C' "$(ctl -p COM5 -m N read offset1)"
zhctl -p COM5 watch --count 2 --interval 0 --csv "$wfolder\\记录.csv" >/dev/null ||
  fail "watch --csv to a Chinese name: $(cat "$work/err")"
expect "csv under a Chinese name" 3 "$(tr -d '\r' <"$folder/记录.csv" | wc -l | tr -d ' ')"
# In a console (a terminal, for Wine) the text is written wide: its code page, 936 here,
# does not turn the UTF-8 of °C into other characters.
zh script -qec "$wine $exe -p COM5 -m N read offset1" "$work/console" >/dev/null 2>&1 ||
  fail "read in a console: $(cat "$work/console")"
grep -q 'offset1  0.5 °C' "$work/console" || fail "°C in a console: $(cat -v "$work/console")"

# A port that dies under watch: the reason is Windows' own, not an errno left unset.
"$sim" --link "$work/com4" --model N 2>"$work/sim4.log" & sim4=$!
pids+=($sim4)
for _ in $(seq 200); do [ -e "$work/com4" ] && break; sleep 0.05; done
ln -sf "$(readlink -f "$work/com4")" "$WINEPREFIX/dosdevices/com4"
"$wine" "$exe" -p COM4 watch --interval 0.1 --count 40 >"$work/dying" 2>"$work/err" & watch_pid=$!
for _ in $(seq 300); do [ "$(wc -l <"$work/dying")" -ge 2 ] && break; sleep 0.05; done
kill "$sim4"
wait "$watch_pid" || true
rm -f "$WINEPREFIX/dosdevices/com4"
dead=$(tr -d '\r' <"$work/dying" | grep -m1 'ch1 -' || true)
grep -q '(Windows error [0-9]*))$' <<<"$dead" || fail "a dying port: \"$dead\""
grep -qi 'success' <<<"$dead" && fail "a dying port: \"$dead\""

# A restart code in the registry, the window's key: sent, refused by the simulator (it
# takes the default), and the message names the code and the key.
codes='HKCU\Software\tm60tool\OrganizationDefaults\Config'
"$wine" reg add "$codes" /v RestartCode /t REG_SZ /d 0x1234 /f >/dev/null || fail "reg add"
status=0
ctl -p COM5 --retries 0 --timeout 300 restart >/dev/null || status=$?
"$wine" reg delete "$codes" /v RestartCode /f >/dev/null 2>&1 || true
expect "a refused restart, exit status" 3 "$status"
grep -qF 'restart code sent was 0x1234 (RestartCode in the registry key HKEY_CURRENT_USER\Software\tm60tool\OrganizationDefaults\Config)' \
  "$work/err" || fail "refused restart: $(cat "$work/err")"
echo "windows: tm60ctl.exe under Wine: read, write, no answer, missing port, Ctrl-C, backup," \
  "restore, scan, watch, Chinese file names, °C in a console, a dying port's reason," \
  "a restart code from the registry: ok"

#!/usr/bin/env bash
# The installer under Wine (and Xvfb: tests/smoke/with_xvfb.sh): a silent install puts the
# programs, the licence texts, the source note, the Start-menu and desktop entries and the
# uninstall key (version, publisher, size, icon) in place, and tm60ctl.exe runs from
# there. Its pages are Chinese on a Chinese system and English elsewhere. While
# tm60tool.exe runs, the installer and the uninstaller ask for it to be closed (in
# Chinese there) and change nothing. A silent uninstall takes everything away again but
# the user's settings. The zip holds the same files. The installer's version resource.
# Usage: installer_wine_test.sh BUILD_WINDOWS_DIR WINEPREFIX PUBLISHER
set -euo pipefail
build=$(realpath "$1")
WINEPREFIX=$(realpath -m "$2")
publisher=$3
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-installer-test-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "windows installer: $*" >&2; exit 1; }
setup=$(ls "$build"/tm60tool-*-setup-x64.exe 2>/dev/null | head -1)
zipfile=$(ls "$build"/tm60tool-*-windows-x64.zip 2>/dev/null | head -1)
[ -f "$setup" ] || fail "no installer in $build"
[ -f "$zipfile" ] || fail "no zip in $build"
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"

dir="$WINEPREFIX/drive_c/Program Files/tm60tool"
link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/tm60tool.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tm60tool'
files=(tm60tool.exe tm60ctl.exe README.txt SOURCE.txt uninstall.exe licences/tm60tool.txt
       licences/Qt-LGPL-3.0.txt licences/libmodbus.txt licences/mingw-w64-runtime.txt
       licences/gcc-runtime.txt licences/CLI11.txt licences/nlohmann-json.txt
       licences/libmodbus-changes.txt)

desktop="$WINEPREFIX/drive_c/users/Public/Desktop/tm60tool.lnk"
version=$(basename "$setup" | sed 's/^tm60tool-\(.*\)-setup-x64.exe$/\1/')

# The installer's first page, by the system's language.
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
page() { # TITLE COMMAND...: the command shows a window of that title
  local title=$1 pid found
  shift
  "$@" >/dev/null 2>&1 & pid=$!
  found=$(timeout 60 xdotool search --sync --onlyvisible --name "$title" 2>/dev/null | head -1) || true
  "$wine" taskkill /f /im "$(basename "$setup")" >/dev/null 2>&1 || true
  wait "$pid" 2>/dev/null || true
  [ -n "$found" ] || fail "no window \"$title\" from $*"
}
# (NSIS ends its captions with a space.)
page "^tm60tool $version 安装 ?\$" zh "$wine" "$setup"
page "^tm60tool $version Setup ?\$" "$wine" "$setup"

"$wine" "$setup" /S || fail "the silent install failed"
"$server" -w
for f in "${files[@]}"; do [ -f "$dir/$f" ] || fail "$f was not installed"; done
[ -f "$link" ] || fail "no Start-menu entry"
[ -f "$desktop" ] || fail "no desktop entry"
reg=$("$wine" reg query "$key" 2>/dev/null | tr -d '\r') || fail "no uninstall key"
grep -q 'DisplayName *REG_SZ *tm60tool$' <<<"$reg" || fail "uninstall key without its name: $reg"
grep -q 'UninstallString *REG_SZ .*uninstall.exe' <<<"$reg" || fail "no UninstallString: $reg"
grep -q "DisplayVersion *REG_SZ *$version\$" <<<"$reg" || fail "no DisplayVersion: $reg"
# reg query writes in the console's code page; an export is UTF-16 whatever the name.
"$wine" reg export "$key" 'C:\uninstall-key.reg' /y >/dev/null 2>&1 || fail "reg export"
exported=$(iconv -f UTF-16 -t UTF-8 "$WINEPREFIX/drive_c/uninstall-key.reg" | tr -d '\r')
rm -f "$WINEPREFIX/drive_c/uninstall-key.reg"
grep -qxF "\"Publisher\"=\"$publisher\"" <<<"$exported" || fail "no Publisher $publisher: $exported"
grep -q 'DisplayIcon *REG_SZ .*tm60tool.exe' <<<"$reg" || fail "no DisplayIcon: $reg"
size=$(sed -n 's/.*EstimatedSize *REG_DWORD *0x\([0-9a-f]*\).*/\1/p' <<<"$reg")
[ -n "$size" ] && [ $((16#$size)) -gt 1000 ] || fail "EstimatedSize (KiB) is not the files': $reg"
ctl_version=$("$wine" "$dir/tm60ctl.exe" --version 2>/dev/null | tr -d '\r') || fail "the installed tm60ctl.exe does not run"
[ -n "$ctl_version" ] || fail "the installed tm60ctl.exe printed no version"

# The zip: the same files, less the uninstaller.
listing=$(unzip -Z1 "$zipfile")
for f in "${files[@]}"; do
  [ "$f" = uninstall.exe ] && continue
  grep -q "/$f\$" <<<"$listing" || fail "$f is not in the zip"
done

# The installer's version resource, as Windows reads it.
probe="$build/tests/windows/version_probe_win.exe"
info=$("$wine" "$probe" "$setup" 2>/dev/null | tr -d '\r') || fail "the version probe failed"
grep -qx "ProductVersion=$version" <<<"$info" || fail "the installer's version: $info"
grep -qxF "CompanyName=$publisher" <<<"$info" || fail "the installer's company: $info"

# tm60tool.exe running: installer and uninstaller ask for it to be closed and stop, in
# the system's language; a silent run stops at once with status 3. The settings key.
"$wine" reg add 'HKCU\Software\tm60tool\OrganizationDefaults\Config' /v Language /t REG_SZ /d zh /f \
  >/dev/null || fail "reg add"
"$wine" "$dir/tm60tool.exe" >/dev/null 2>&1 & tool=$!
pids+=($tool)
timeout 60 xdotool search --sync --onlyvisible --name '^(Form1|TM60 .*|tm60tool)$' >/dev/null 2>&1 ||
  fail "tm60tool.exe shows no window"
status=0
"$wine" "$setup" /S || status=$?
[ "$status" = 3 ] || fail "a silent install over a running tm60tool: status $status, not 3"
# (The uninstaller runs from a copy of itself, whose status is not the one seen here.)
"$wine" "$dir/uninstall.exe" /S || fail "the uninstaller did not start"
for _ in $(seq 30); do pgrep -f 'Au_\.exe' >/dev/null && break; sleep 0.1; done
for _ in $(seq 100); do pgrep -f 'Au_\.exe' >/dev/null || break; sleep 0.1; done
[ -f "$dir/tm60tool.exe" ] && [ -f "$dir/uninstall.exe" ] || fail "the refused uninstall removed files"
"$wine" reg query "$key" >/dev/null 2>&1 || fail "the refused uninstall removed its key"
zh "$wine" "$setup" >/dev/null 2>&1 & asking=$!
pids+=($asking)
# The question is a small box of the installer's (Chinese) title, not its first page.
box=$(timeout 60 xdotool search --sync --onlyvisible --name "^tm60tool $version 安装 ?\$" 2>/dev/null | head -1) ||
  fail "no question from the installer over a running tm60tool"
height=$(xwininfo -id "$box" | awk '/Height:/ { print $2 }')
[ "$height" -lt 200 ] || fail "over a running tm60tool the installer showed a page, not its question"
# 取消 (Cancel): the installer ends with status 3, having done nothing.
status=0
for _ in $(seq 20); do
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool key --window "$box" Escape >/dev/null 2>&1 || true
  kill -0 "$asking" 2>/dev/null || break
  sleep 0.5
done
wait "$asking" || status=$?
[ "$status" = 3 ] || fail "the installer, told not to go on over a running tm60tool: status $status, not 3"
"$wine" taskkill /f /im tm60tool.exe >/dev/null 2>&1 || true
wait "$tool" 2>/dev/null || true

"$wine" "$dir/uninstall.exe" /S || fail "the silent uninstall failed"
"$server" -w
for _ in $(seq 100); do [ -e "$dir" ] || break; sleep 0.1; done
[ -e "$dir" ] && fail "the uninstall left $(ls -R "$dir")"
[ -f "$link" ] && fail "the uninstall left the Start-menu entry"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstall left its key"
[ -f "$desktop" ] && fail "the uninstall left the desktop entry"
"$wine" reg query 'HKCU\Software\tm60tool\OrganizationDefaults\Config' /v Language >/dev/null 2>&1 ||
  fail "the uninstall took the user's settings"
"$wine" reg delete 'HKCU\Software\tm60tool' /f >/dev/null 2>&1 || true
echo "windows installer: pages in Chinese and English, silent install and uninstall, Start" \
  "menu and desktop, uninstall key, a running tm60tool, settings kept, version, zip: ok"

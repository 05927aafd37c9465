#!/usr/bin/env bash
# The installer under Wine: a silent install puts the programs, the licence texts, the
# source note, the Start-menu entry and the uninstall key in place, and tm60ctl.exe runs
# from there; a silent uninstall takes them all away again. The zip holds the same files.
# Usage: installer_wine_test.sh BUILD_WINDOWS_DIR WINEPREFIX
set -euo pipefail
build=$(realpath "$1")
WINEPREFIX=$(realpath -m "$2")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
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

"$wine" "$setup" /S || fail "the silent install failed"
"$server" -w
for f in "${files[@]}"; do [ -f "$dir/$f" ] || fail "$f was not installed"; done
[ -f "$link" ] || fail "no Start-menu entry"
reg=$("$wine" reg query "$key" 2>/dev/null | tr -d '\r') || fail "no uninstall key"
grep -q 'DisplayName *REG_SZ *tm60tool$' <<<"$reg" || fail "uninstall key without its name: $reg"
grep -q 'UninstallString *REG_SZ .*uninstall.exe' <<<"$reg" || fail "no UninstallString: $reg"
version=$("$wine" "$dir/tm60ctl.exe" --version 2>/dev/null | tr -d '\r') || fail "the installed tm60ctl.exe does not run"
[ -n "$version" ] || fail "the installed tm60ctl.exe printed no version"

# The zip: the same files, less the uninstaller.
listing=$(unzip -Z1 "$zipfile")
for f in "${files[@]}"; do
  [ "$f" = uninstall.exe ] && continue
  grep -q "/$f\$" <<<"$listing" || fail "$f is not in the zip"
done

"$wine" "$dir/uninstall.exe" /S || fail "the silent uninstall failed"
"$server" -w
for _ in $(seq 100); do [ -e "$dir" ] || break; sleep 0.1; done
[ -e "$dir" ] && fail "the uninstall left $(ls -R "$dir")"
[ -f "$link" ] && fail "the uninstall left the Start-menu entry"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstall left its key"
echo "windows installer: silent install and uninstall, Start menu, uninstall key, zip: ok"

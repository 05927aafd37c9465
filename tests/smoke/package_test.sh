#!/usr/bin/env bash
# Builds the Debian packages from a build folder, unpacks the window's package and the
# command line's into one temporary root (dpkg -x), as installing both would; checks
# what the window's package holds and what it depends on and recommends, starts the
# installed tool offscreen, and runs the smoke test on the installed programs.
# Usage: package_test.sh BUILD_DIR SMOKE_TEST X_CLOSE
set -euo pipefail
build=$1 smoke=$2 xclose=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  fail "cpack failed: $(tail -20 "$work/cpack.log")"
deb=$(ls "$work"/out/tm60tool_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
  grep -q "$p" <<<"$depends" || fail "Depends lacks $p: $depends"
done
dpkg-deb -f "$deb" Recommends | grep -q -w 'tm60ctl' || fail "tm60tool does not recommend tm60ctl"

dpkg -x "$deb" "$work/unpacked"
for f in usr/bin/tm60tool usr/share/man/man1/tm60tool.1.gz \
         usr/share/doc/tm60tool/copyright usr/share/doc/tm60tool/changelog.gz \
         usr/share/applications/tm60tool.desktop \
         usr/share/metainfo/io.github.tm60tool.metainfo.xml \
         usr/share/icons/hicolor/256x256/apps/tm60tool.png \
         usr/share/icons/hicolor/24x24/apps/tm60tool.png usr/share/tm60tool/tm60tool.ico; do
  [ -e "$work/unpacked/$f" ] || fail "the package has no $f"
done
for f in usr/bin/tm60ctl usr/bin/tm60-sim; do
  [ -e "$work/unpacked/$f" ] && fail "the window's package holds $f, which is tm60ctl's"
done
grep -q '^Exec=tm60tool$' "$work/unpacked/usr/share/applications/tm60tool.desktop" ||
  fail "the desktop file does not start tm60tool"
if ldd "$work/unpacked/usr/bin/tm60tool" | grep -q 'not found'; then
  fail "unresolved libraries: $(ldd "$work/unpacked/usr/bin/tm60tool" | grep 'not found')"
fi
# The simulator the smoke test needs comes with tm60ctl.
dpkg -x "$(ls "$work"/out/tm60ctl_*.deb)" "$work/unpacked"

# Offscreen, with no port at all: it starts, shows its windows and keeps running.
XDG_CONFIG_HOME="$work/config" TM60_PORTS="," QT_QPA_PLATFORM=offscreen \
  "$work/unpacked/usr/bin/tm60tool" >"$work/offscreen.log" 2>&1 &
pid=$!
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the installed tool ended early: $(cat "$work/offscreen.log")"
kill "$pid"
wait "$pid" 2>/dev/null || true

"$smoke" "$work/unpacked/usr/bin/tm60tool" "$work/unpacked/usr/bin/tm60-sim" "$xclose"
echo "package: $(basename "$deb") installs and starts: ok"

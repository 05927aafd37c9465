#!/usr/bin/env bash
# cmake --install under a prefix, as the README does it (~/.local), puts the three
# programs, their man pages, the desktop entry and the icons there, and writes nothing
# outside the prefix: serve's unit and its settings file belong to the Debian package.
# Usage: install_prefix_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

prefix=/opt/tm60-prefix
DESTDIR="$work/root" "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(tail -20 "$work/install.log")"
outside=$(cd "$work/root" && find . ! -type d | grep -v "^\.$prefix/" || true)
[ -z "$outside" ] || fail "files outside the prefix: $outside"
for f in bin/tm60tool bin/tm60ctl lib/tm60ctl/tm60ctl-serve bin/tm60-sim \
         share/man/man1/tm60tool.1.gz \
         share/man/man1/tm60ctl.1.gz share/man/man1/tm60-sim.1.gz \
         share/applications/tm60tool.desktop share/metainfo/io.github.tm60tool.metainfo.xml \
         share/icons/hicolor/256x256/apps/tm60tool.png \
         share/bash-completion/completions/tm60ctl; do
  [ -e "$work/root$prefix/$f" ] || fail "nothing installed at $f"
done
# tm60ctl serve finds its program under the prefix: a bad --line is that program's usage
# error (exit 2), not a program that cannot be run.
status=0
err=$("$work/root$prefix/bin/tm60ctl" serve --line no-addresses 2>&1) || status=$?
[ "$status" = 2 ] && grep -q -- "--line no-addresses" <<<"$err" ||
  fail "tm60ctl serve under the prefix: status $status: $err"
echo "install: everything under $prefix, nothing outside it: ok"

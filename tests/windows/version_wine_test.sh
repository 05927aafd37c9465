#!/usr/bin/env bash
# The version resources of the Windows programs as Windows reads them (under Wine):
# product and file version from the project's version, the maker as company, a
# description, and the icon.
# Usage: version_wine_test.sh PROBE_EXE VERSION MAKER EXE...
set -euo pipefail
probe=$1 version=$2 maker=$3
shift 3
wine=/usr/lib/wine/wine64
fail() { echo "windows version: $*" >&2; exit 1; }
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
for exe in "$@"; do
  name=$(basename "$exe")
  info=$("$wine" "$probe" "$exe" 2>/dev/null | tr -d '\r') || fail "$name: the probe failed"
  value() { sed -n "s/^$1=//p" <<<"$info"; }
  [ "$(value ProductVersion)" = "$version" ] || [ "$(value ProductVersion)" = "$version.0" ] ||
    [ "$(value ProductVersion)" = "$version.0.0" ] || fail "$name: product version: $info"
  [[ "$(value FixedFileVersion)" == "$version"* ]] || fail "$name: file version: $info"
  [ "$(value CompanyName)" = "$maker" ] || fail "$name: company: $info"
  [ -n "$(value FileDescription)" ] || fail "$name: no description: $info"
  [ "$(value OriginalFilename)" = "$name" ] || fail "$name: original name: $info"
  [ "$(value Icon)" = yes ] || fail "$name: no icon"
done
echo "windows version: version resources and icons of $*: ok"

#!/usr/bin/env bash
# The Debian packages of a build, tm60ctl and tm60tool, pass Debian's own checks:
# lintian reports no error and no warning for either.
# Usage: lintian_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-lintian-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { echo "lintian: cpack failed: $(tail -20 "$work/cpack.log")" >&2; exit 1; }
for package in tm60ctl tm60tool; do
  deb=$(ls "$work"/out/${package}_*.deb) ||
    { echo "lintian: cpack made no package $package" >&2; exit 1; }
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  if grep -E '^[EW]: ' "$work/lintian.log" >&2; then
    echo "lintian: $(basename "$deb") has the errors and warnings above" >&2
    exit 1
  fi
  grep -q -v -E '^(running with root|[NIPX]: )' "$work/lintian.log" &&
    { echo "lintian: unexpected output:" >&2; cat "$work/lintian.log" >&2; exit 1; }
  echo "lintian: $(basename "$deb"): no error, no warning"
done

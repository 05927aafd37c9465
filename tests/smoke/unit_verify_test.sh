#!/usr/bin/env bash
# systemd's own check of serve's unit: systemd-analyze verify, with the unit's program
# and man page those of this build.
# Usage: unit_verify_test.sh UNIT TM60CTL MAN_PAGE_GZ
set -euo pipefail
unit=$1 tm60ctl=$2 page=$3
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "unit verify: SKIPPED: systemd-analyze is not installed (Debian's systemd)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-unit-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/man1"
cp "$page" "$work/man/man1/tm60ctl.1.gz"
sed "s#^ExecStart=/usr/bin/tm60ctl #ExecStart=$tm60ctl #" "$unit" >"$work/$(basename "$unit")"
status=0
MANPATH=$work/man systemd-analyze verify "$work/$(basename "$unit")" >"$work/verify.log" 2>&1 ||
  status=$?
# Unknown keys and other findings are warnings with status 0: any output is a failure.
if [ "$status" != 0 ] || [ -s "$work/verify.log" ]; then
  cat "$work/verify.log" >&2
  echo "unit verify: systemd-analyze verify finds the above in $(basename "$unit")" >&2
  exit 1
fi
echo "unit verify: $(basename "$unit"): systemd-analyze verify passes"

#!/usr/bin/env bash
# systemd's exposure score of serve's unit, as systemd-analyze security computes it from
# the unit file alone: at most 2.0.
# Usage: unit_security_test.sh UNIT
set -euo pipefail
unit=$1
limit=2.0
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "unit security: SKIPPED: systemd-analyze is not installed (Debian's systemd; scripts/install-deps)"
  exit 77
fi
out=$(systemd-analyze security --offline=yes --no-pager "$unit" 2>&1) || true
score=$(sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p' <<<"$out")
if [ -z "$score" ]; then
  echo "$out" >&2
  echo "unit security: systemd-analyze gave no score for $(basename "$unit")" >&2
  exit 1
fi
if ! awk -v s="$score" -v l="$limit" 'BEGIN { exit !(s <= l) }'; then
  grep '✗' <<<"$out" >&2 || true
  echo "unit security: $(basename "$unit") scores $score, above $limit" >&2
  exit 1
fi
echo "unit security: $(basename "$unit") scores $score (at most $limit)"

#!/usr/bin/env bash
# serve's alert rules: promtool finds nothing wrong, and its unit tests of them pass.
# usage: rules_test.sh RULES TESTS
set -euo pipefail
rules=$1 tests=$2
if ! command -v promtool >/dev/null 2>&1; then
  echo "rules_test: promtool is not installed (Debian's prometheus; scripts/install-deps); skipped"
  exit 77
fi
promtool check rules "$rules"
promtool test rules "$tests"

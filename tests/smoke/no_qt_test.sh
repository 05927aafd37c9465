#!/usr/bin/env bash
# The command line and the simulator load no Qt (nor its ICU and glib): a headless box
# needs none of it. Usage: no_qt_test.sh PROGRAM...
set -euo pipefail
status=0
for program in "$@"; do
  if ldd "$program" | grep -E 'libQt|libicu|libglib'; then
    echo "FAIL: $(basename "$program") links the libraries above" >&2
    status=1
  fi
done
exit $status

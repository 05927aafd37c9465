#!/usr/bin/env bash
# Each program's man page names every option and environment variable its --help lists,
# so that a new option cannot miss the page.
# Usage: man_options_test.sh PROGRAM PAGE [PROGRAM PAGE ...]
set -euo pipefail
status=0
while [ $# -ge 2 ]; do
  program=$1 page=$2
  shift 2
  # The page as roff writes it: \- is a hyphen.
  text=$(sed 's/\\-/-/g' "$page")
  names=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help |
    grep -oE -- '--[a-z0-9][a-z0-9-]*|\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b' | sort -u)
  [ -n "$names" ] || { echo "man pages: $program --help lists nothing" >&2; exit 1; }
  for name in $names; do
    if ! grep -qE -- "(^|[^a-zA-Z0-9_-])$name([^a-zA-Z0-9_-]|$)" <<<"$text"; then
      echo "man pages: $(basename "$page") lacks $name, which $(basename "$program") --help lists" >&2
      status=1
    fi
  done
done
[ "$status" = 0 ] && echo "man pages: every option of --help is on its page: ok"
exit "$status"

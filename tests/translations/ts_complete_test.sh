#!/usr/bin/env bash
# Every source text of the window has a finished English translation, and the .ts file
# holds no text the window no longer has: lupdate run on a copy of the file must find
# nothing new and nothing gone.
# Usage: ts_complete_test.sh LUPDATE SOURCE_DIR
set -euo pipefail
lupdate=$1 src=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tm60-ts-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$src/translations/tm60tool_en.ts" "$work/en.ts"
"$lupdate" "$src/shell" -ts "$work/en.ts" -locations none -no-obsolete >"$work/lupdate.log" 2>&1 ||
  { cat "$work/lupdate.log" >&2; exit 1; }
if grep -q 'type="unfinished"' "$work/en.ts"; then
  echo "translations: source texts without a finished English translation:" >&2
  grep -B3 'type="unfinished"' "$work/en.ts" | grep '<source>' >&2
  exit 1
fi
if ! diff -q "$src/translations/tm60tool_en.ts" "$work/en.ts" >/dev/null; then
  echo "translations: the .ts file differs from what lupdate makes of the sources:" >&2
  diff "$src/translations/tm60tool_en.ts" "$work/en.ts" >&2 || true
  exit 1
fi
echo "translations: $(grep -c '<source>' "$work/en.ts") texts, all translated: ok"

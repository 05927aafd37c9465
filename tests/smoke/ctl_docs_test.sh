#!/usr/bin/env bash
# tm60ctl's man page and bash completion as a user meets them: the page renders without
# a warning, has its sections, every command of --help and every exit status; the
# completion works in a bash without the bash-completion package.
# usage: ctl_docs_test.sh TM60CTL MAN_PAGE COMPLETION
set -euo pipefail
ctl=$1 page=$2 completion=$3
fail() { echo "ctl_docs: $*" >&2; exit 1; }

warnings=$(man --warnings -l "$page" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "man warns: $warnings"
for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" ENVIRONMENT FILES \
  EXAMPLES "SEE ALSO"; do
  grep -q "^\.SH $section\$" "$page" || fail "no section $section"
done
commands=$("$ctl" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || fail "no commands in --help"
for c in $commands; do
  grep -q "^\.BR* \"*$c[ \"]" "$page" || grep -q "^\.BR* $c\$" "$page" || fail "command $c not in the page"
done
status=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' "$page" | awk -F'\t' '/^[0-9]+\t/ { print $1 }' | tr '\n' ' ')
[ "$status" = "0 1 2 3 4 5 130 " ] || fail "exit statuses: $status"

# A bash without the bash-completion package; tm60ctl on PATH, as installed.
complete_words() { # WORDS...: what TAB offers after them
  PATH="$(dirname "$ctl"):$PATH" bash --norc --noprofile -c '
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 ))
    _tm60ctl
    echo "${COMPREPLY[*]}"' "$completion" "$@"
}
[ "$(complete_words tm60ctl ver)" = "verify" ] || fail "command: $(complete_words tm60ctl ver)"
[ "$(complete_words tm60ctl -p /dev/x -m N read offs)" = "offset1 offset2" ] ||
  fail "value names: $(complete_words tm60ctl -p /dev/x -m N read offs)"
[ "$(complete_words tm60ctl --max)" = "--max-missed" ] || fail "options: $(complete_words tm60ctl --max)"
echo "ctl_docs: the man page and the completion are complete"

#!/bin/sh
# lint_man_page.sh PAGE TEXT...: fails when groff or man-db warn about the manual page PAGE, or
# when man does not render each TEXT (commands, their Russian texts) readably.
set -eu
page=$1
shift

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  printf 'groff warns about %s:\n%s\n' "$page" "$warnings"
  exit 1
fi

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$page" 2>"$errors")
if [ -s "$errors" ]; then
  printf 'man warns about %s:\n' "$page"
  cat "$errors"
  exit 1
fi
for expected in "$@"; do
  if ! printf '%s\n' "$rendered" | grep -qF -- "$expected"; then
    printf 'man does not show "%s" in %s:\n%s\n' "$expected" "$page" "$rendered"
    exit 1
  fi
done

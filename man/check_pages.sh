#!/usr/bin/env bash
# Formats each manual page given with man and with groff, warnings on, and
# fails when either prints anything on standard error or fails: a page that
# formats with warnings shows wrong somewhere.
set -u
status=0
command -v man >/dev/null || { echo "FAIL: man is not installed (scripts/deps.sh: man-db)"; exit 1; }
command -v groff >/dev/null || { echo "FAIL: groff is not installed (scripts/deps.sh: groff-base)"; exit 1; }
for page in "$@"; do
  [ -s "$page" ] || { echo "FAIL: $page: missing or empty"; status=1; continue; }
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  rc=$?
  if [ $rc -ne 0 ] || [ -n "$out" ]; then
    echo "FAIL: man --warnings on $page (status $rc):"; echo "$out"; status=1
  fi
  out=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || [ -n "$out" ]; then
    echo "FAIL: groff -ww on $page (status $rc):"; echo "$out"; status=1
  fi
  # Every page needs the sections a reader looks for.
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    grep -q "^\.SH \"\{0,1\}$section\"\{0,1\}\$" "$page" || { echo "FAIL: $page has no $section section"; status=1; }
  done
done
[ $status -eq 0 ] && echo "manual pages: no warnings"
exit $status

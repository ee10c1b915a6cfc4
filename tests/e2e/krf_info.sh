#!/usr/bin/env bash
# krf --help and --version the GNU way: on standard output, nothing on
# standard error, status 0, no terminal and no key wait needed (standard
# input is empty, TERM unset); the version is the build's.  Any other
# argument that starts with a minus sign is no such switch: krf goes on to
# start (and, without a terminal, stops there).
krf="$1"
version="$2"
set -u
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# args | status | the first line of standard output
while IFS='|' read -r args want_status first; do
  # shellcheck disable=SC2086
  env -u TERM "$krf" $args </dev/null >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ "$status" = "$want_status" ] || fail "krf $args: status $status, expected $want_status"
  [ "$want_status" != 0 ] || [ ! -s "$tmp/err" ] || fail "krf $args wrote to standard error: $(cat "$tmp/err")"
  [ "$(head -1 "$tmp/out")" = "$first" ] || fail "krf $args: first line '$(head -1 "$tmp/out")', expected '$first'"
done <<END
--version|0|krf (Krypsafe) $version
--help|0|Usage: krf [/c=FILE] [/m=FILE]
/c=A.CNF --help|0|Usage: krf [/c=FILE] [/m=FILE]
--version --help|0|krf (Krypsafe) $version
-h|2|
--Version|2|
END

"$krf" --help >"$tmp/out" 2>&1
for switch in /c=FILE /m=FILE --help --version "Exit status"; do
  grep -qF -- "$switch" "$tmp/out" || fail "krf --help does not mention $switch"
done
grep -q "Copyright (C) 2026 Krypsafe maintainers" <("$krf" --version) || fail "krf --version without the copyright"
echo ok

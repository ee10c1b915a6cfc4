#!/usr/bin/env bash
# Without a terminal krf says so and ends with a failure status.
krf="$1"
set -u
out=$("$krf" </dev/null 2>&1 >/dev/null); st=$?
[ "$st" -ne 0 ] || { echo "FAIL: status 0 without a terminal"; exit 1; }
echo "$out" | grep -q "krf needs a terminal" || { echo "FAIL: message was: $out"; exit 1; }
echo ok

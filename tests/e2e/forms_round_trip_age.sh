#!/usr/bin/env bash
# A long-named file through krf at level 4, the age format: Encrypt / Type
# Name by the alias the file shows under, then Decrypt / Type Name by the
# alias of its .age file into another drive; the output is the real name
# with .age beside the source, and the bytes come back under the real name.
# The aliases depend on the names alone.
krf="$1"
. "$(dirname "$0")/forms_lib.sh"

real="Quarterly Report 2026.xlsx"
head -c 300000 /dev/urandom > "$tmp/work/$real"

start_krf
encrypt_typed "Seecret44" 'QUA~1WAC.XLS' 4
[ -f "$tmp/work/$real.age" ] || fail "no '$real.age' after encrypting at level 4"
head -c 22 "$tmp/work/$real.age" | grep -qx "age-encryption.org/v1" || fail "'$real.age' is not an age file"

decrypt_typed 'QUA~JR8Z.AGE' "Seecret44" 'd:\'
wait_for "*** Operation successful! ***"
wait_for "Destination: $real"
wait_for "Clear your default encryption/decryption key from the menu screens."
cmp "$tmp/work/$real" "$tmp/out/$real" || fail "the decrypted file differs from the original"
only_files "$tmp/out" "$real"
quit_krf
echo ok

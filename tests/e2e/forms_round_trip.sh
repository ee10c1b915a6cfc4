#!/usr/bin/env bash
# A real file through krf at one level: Encrypt / Type Name with a typed key,
# then Decrypt / Type Name into another drive; the bytes and the
# modification time come back as they were.
krf="$1"
level="$2"
. "$(dirname "$0")/forms_lib.sh"

head -c 5000 /dev/urandom > "$tmp/work/plain.txt"
touch -d '2021-03-04 05:06:08' "$tmp/work/plain.txt"
chmod 0750 "$tmp/work/plain.txt"

start_krf
encrypt_typed "Seecret$level$level" plain.txt "$level"
[ -f "$tmp/work/PLAIN.~00" ] || fail "no PLAIN.~00 after encrypting"
cmp -s "$tmp/work/plain.txt" "$tmp/work/PLAIN.~00" && fail "PLAIN.~00 holds the plain text"

decrypt_typed 'plain.~00' "Seecret$level$level" 'd:\'
wait_for "*** Operation successful! ***"
wait_for "Clear your default encryption/decryption key from the menu screens."
# The file comes back under its real name, with its date and permissions.
cmp "$tmp/work/plain.txt" "$tmp/out/plain.txt" || fail "the decrypted file differs from the original"
[ "$(stat -c %Y "$tmp/out/plain.txt")" = "$(stat -c %Y "$tmp/work/plain.txt")" ] ||
  fail "modification time $(stat -c %y "$tmp/out/plain.txt"), expected $(stat -c %y "$tmp/work/plain.txt")"
[ "$(stat -c %a "$tmp/out/plain.txt")" = 750 ] || fail "permissions $(stat -c %a "$tmp/out/plain.txt"), expected 750"

# Clear Key (highlighted after the command): its box, then the menu again.
key Enter "Your key is now protected.  Krypsafe has erased your key."
key x "Clear your default encryption/decryption key from the menu screens."
quit_krf
echo ok

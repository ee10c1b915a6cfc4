#!/usr/bin/env bash
# Decryptions that must not leave a file behind: a wrong key is refused
# before anything is written, and a damaged chunk answered N removes the
# output written so far.
krf="$1"
. "$(dirname "$0")/forms_lib.sh"

head -c 7000 /dev/urandom > "$tmp/work/plain.txt"
start_krf
encrypt_typed Secret1 plain.txt 1

# A copy with one byte of its second chunk changed (header 128 bytes, then
# chunks of a 2-byte CRC and 2048 bytes).
cp "$tmp/work/PLAIN.~00" "$tmp/work/damaged.~00"
printf '\377' | dd of="$tmp/work/damaged.~00" bs=1 seek=$((128 + 2050 + 2 + 100)) conv=notrunc status=none
cmp -s "$tmp/work/PLAIN.~00" "$tmp/work/damaged.~00" && fail "the copy was not damaged"

# Wrong key.
decrypt_typed 'plain.~00' Wrong5 'd:\'
wait_for "Not the same key as used to encrypt the file or"
[ -z "$(ls -A "$tmp/out")" ] || fail "a file was created for a wrong key: $(ls -A "$tmp/out")"
send_key x
wait_for "Clear your default encryption/decryption key from the menu screens."

# Damaged chunk: the question, N, and nothing is left.
decrypt_typed 'damaged.~00' Secret1 'd:\'
wait_for "File Corrupted"
send_key n
wait_for "Clear your default encryption/decryption key from the menu screens."
[ -z "$(ls -A "$tmp/out")" ] || fail "output left after a damaged chunk: $(ls -A "$tmp/out")"
[ -z "$(ls -A "$tmp/work" | grep -v -x -e plain.txt -e 'PLAIN.~00' -e 'damaged.~00')" ] ||
  fail "stray files in the source directory: $(ls -A "$tmp/work")"
quit_krf
echo ok

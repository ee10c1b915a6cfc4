#!/usr/bin/env bash
# Encrypt / SelectMenu in a real terminal: the location dialog, the
# directory listing (sizes, dates, the bar), one file chosen with Enter and
# encrypted with a typed key; the other files are left alone.
krf="$1"
. "$(dirname "$0")/forms_lib.sh"

printf 'first\n' > "$tmp/work/alpha.txt"
head -c 3000 /dev/urandom > "$tmp/work/beta.txt"
touch -d '2001-02-03 12:00:00' "$tmp/work/beta.txt"
printf 'third\n' > "$tmp/work/gamma.txt"
cp "$tmp/work/beta.txt" "$tmp/beta.copy"

start_krf
key e "Select the file to encrypt from a directory listing using a color bar."
key Enter "Where is the file to encrypt?"
tm send-keys -t t F10
wait_for "Directory of C:\\ with 3 file(s)"
wait_for "D->DirSort T->Tag U->Untag ^T->TagAll ^U->UntagAll Space->TglTag R->Remove"
screen_text | grep -qF "►ALPHA.TXT" || fail "the bar is not on the first file"
screen_text | grep -qE "BETA\.TXT +02/03/01 +2K +[0-9]+ seconds +[0-9]+ seconds" || fail "the BETA.TXT line"
screen_text | grep -qF "<DRIVE D:>" || fail "no drive D: entry"

key Down "►BETA.TXT"
key Enter "Encrypt Single File Setup"
wait_cursor $ENC_KEY_ROW
text "Secret77"
tm send-keys -t t F10
wait_for "*** Operation successful! ***"
wait_for "Clear your default encryption/decryption key from the menu screens."

[ -f "$tmp/work/BETA.~00" ] || fail "no BETA.~00 after encrypting"
[ "$(stat -c %s "$tmp/work/BETA.~00")" = $((128 + 3000 + 2 * 2)) ] || fail "BETA.~00 has the wrong length"
cmp -s "$tmp/work/beta.txt" "$tmp/beta.copy" || fail "the source changed"
[ ! -e "$tmp/work/ALPHA.~00" ] && [ ! -e "$tmp/work/GAMMA.~00" ] || fail "another file was encrypted"
quit_krf
echo ok

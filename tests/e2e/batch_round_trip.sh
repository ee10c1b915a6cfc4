#!/usr/bin/env bash
# Batch runs over tagged files in a real terminal: Encrypt / SelectMenu, three
# files tagged in the listing, the "Multiple File Operation" box, the
# tagged-file form with one key; then Decrypt / SelectMenu, the three
# encrypted files tagged and decrypted into another drive.  The bytes and the
# modification dates (to the two seconds a DOS date can hold) come back as
# they were.  Then the same with the wipe setting Y: the sources are gone.
krf="$1"
. "$(dirname "$0")/forms_lib.sh"
mkdir "$tmp/wipe" "$tmp/wipe_out" "$tmp/orig"

# Three files of different sizes (one over 2 MiB) and dates, one of them on an
# odd second, in C: and again in E:.
files=(small.txt mid.bin big.dat)
head -c 1000 /dev/urandom > "$tmp/orig/small.txt"
head -c 50000 /dev/urandom > "$tmp/orig/mid.bin"
head -c 2200000 /dev/urandom > "$tmp/orig/big.dat"
touch -d '2019-05-06 07:08:11' "$tmp/orig/small.txt"
touch -d '2003-01-02 03:04:06' "$tmp/orig/mid.bin"
touch -d '2022-11-12 13:14:16' "$tmp/orig/big.dat"
cp -p "$tmp/orig/"* "$tmp/work/"
cp -p "$tmp/orig/"* "$tmp/wipe/"

# Tagged-file form rows: the wipe setting (and level) on the first line, then
# the destination directory, then the key.
ENC_TAG_WIPE_ROW=3 ENC_TAG_DEST_ROW=6 ENC_TAG_KEY_ROW=9
DEC_TAG_DEST_ROW=8 DEC_TAG_KEY_ROW=11
LOCATION_PATH_ROW=11

# The decrypted files in $1 equal the originals, under their real names:
# bytes, and dates within the two seconds of a DOS date.
check_decrypted() {
  local f out orig got
  for f in "${files[@]}"; do
    out="$1/$f"
    [ -f "$out" ] || fail "no $f in $1"
    cmp -s "$tmp/orig/$f" "$out" || fail "$f in $1 differs from the original"
    orig=$(stat -c %Y "$tmp/orig/$f")
    got=$(stat -c %Y "$out")
    [ $((got - orig)) -le 1 ] && [ $((orig - got)) -le 1 ] ||
      fail "$f in $1 dated $(stat -c %y "$out"), expected $(stat -c %y "$tmp/orig/$f")"
  done
}

# From the bar with the mode's drop-down open: SelectMenu, the location
# dialog with its path set to drive $2, the listing of three files.
open_listing() {
  local menu="$1" drive="$2"
  key "$menu" "Select the file to $([ "$menu" = e ] && echo encrypt || echo decrypt) from a directory listing using a color bar."
  key Enter "Where is the file to $([ "$menu" = e ] && echo encrypt || echo decrypt)?"
  wait_cursor $LOCATION_PATH_ROW
  at C-Home $LOCATION_PATH_ROW
  text "$drive:\\"
  send_key F10
  wait_for "Directory of $drive:\\ with 3 file(s)"
  wait_for "D->DirSort T->Tag U->Untag ^T->TagAll ^U->UntagAll Space->TglTag R->Remove"
}
# Enter on the listing with three files tagged: the batch box, then Y.
confirm_three() {
  key Enter "Multiple File Operation"
  wait_for "You have tagged 3 file(s)."
  wait_for "OK to encrypt/decrypt them in a batch mode"
  send_key y
}
# The status window, then the menu back once the batch is over.
wait_batch() {
  wait_for "$1 file 3 of 3"
  wait_for "Clear your default encryption/decryption key from the menu screens."
}

start_krf "E=$tmp/wipe;F=$tmp/wipe_out"

# ---- Encrypt the three files in C: with T on each, then decrypt into D:.
open_listing e C
screen_text | grep -qF "►BIG.DAT" || fail "the bar is not on BIG.DAT"
# T tags the file under the bar and moves it down; on the last file it stays.
key T "T BIG.DAT"
wait_for " ►MID.BIN"
key T "T MID.BIN"
wait_for " ►SMALL.TXT"
key T "T►SMALL.TXT"
for f in BIG.DAT MID.BIN SMALL.TXT; do
  screen_text | grep -qE "^║T.$f " || fail "$f is not tagged"
done
confirm_three
wait_for "Encrypt Tagged File(s) Setup"
wait_cursor $ENC_TAG_KEY_ROW 8
text "BatchKey1"
send_key Enter
wait_for "Encrypt Status"
wait_batch Encrypting
only_files "$tmp/work" BIG.~00 MID.~00 SMALL.~00 big.dat mid.bin small.txt
for f in "${files[@]}"; do
  cmp -s "$tmp/orig/$f" "$tmp/work/$f" || fail "the source $f changed"
  base=${f%%.*}
  cmp -s "$tmp/orig/$f" "$tmp/work/${base^^}.~00" && fail "${base^^}.~00 holds the plain text"
done

close_drop_down
open_listing d C
key C-t "T►BIG.~00"
for f in BIG MID SMALL; do
  screen_text | grep -qE "^║T.$f\.~00 " || fail "$f.~00 is not tagged after Ctrl+T"
done
confirm_three
wait_for "Decrypt Tagged File(s) Setup"
# The key is kept from the encryption: the form starts on it.
wait_cursor $DEC_TAG_KEY_ROW
at Up $DEC_TAG_DEST_ROW
at C-Home $DEC_TAG_DEST_ROW 8
text 'd:\'
at Enter $DEC_TAG_KEY_ROW
send_key Enter
wait_for "Decrypt Status"
wait_batch Decrypting
check_decrypted "$tmp/out"
only_files "$tmp/out" big.dat mid.bin small.txt

# ---- The same in E: with the wipe setting Y: the sources are gone.
close_drop_down
open_listing e E
key C-t "T►BIG.DAT"
confirm_three
wait_for "Encrypt Tagged File(s) Setup"
wait_cursor $ENC_TAG_KEY_ROW
at Down $ENC_TAG_WIPE_ROW 8
text y
at Down $ENC_TAG_WIPE_ROW 41
at Down $ENC_TAG_DEST_ROW
at C-Home $ENC_TAG_DEST_ROW 8
text 'e:\'
at Down $ENC_TAG_KEY_ROW
screen_text | grep -qE -- "--> Y +--> 0" || fail "the wipe setting is not Y on the form"
send_key F10
wait_for "Encrypt Status"
wait_batch Encrypting
only_files "$tmp/wipe" BIG.~00 MID.~00 SMALL.~00

close_drop_down
open_listing d E
key C-t "T►BIG.~00"
confirm_three
wait_for "Decrypt Tagged File(s) Setup"
wait_cursor $DEC_TAG_KEY_ROW
at Up $DEC_TAG_DEST_ROW
at C-Home $DEC_TAG_DEST_ROW 8
text 'f:\'
send_key F10
wait_for "Decrypt Status"
wait_batch Decrypting
check_decrypted "$tmp/wipe_out"
only_files "$tmp/wipe" BIG.~00 MID.~00 SMALL.~00
quit_krf
echo ok

#!/usr/bin/env bash
# Files whose host names show under aliases, in a real terminal.  Three
# long-named files; the listing names the highlighted one's real name in its
# bottom frame, and two of them are tagged by hand by that name.  Removal by
# Delete takes exactly those two.  Then, with fresh copies, a batch encrypt
# with the wipe setting Y: the untagged file stays byte for byte, the tagged
# ones are gone, and their outputs decrypt to them under their real names.
krf="$1"
. "$(dirname "$0")/forms_lib.sh"
mkdir "$tmp/wipe" "$tmp/wipe_out" "$tmp/orig"

names=("quarterly a.xls" "quarterly b.xls" "quarterly c.xls")
for n in "${names[@]}"; do head -c 20000 /dev/urandom > "$tmp/orig/$n"; done
cp -p "$tmp/orig/"* "$tmp/work/"
cp -p "$tmp/orig/"* "$tmp/wipe/"

ENC_TAG_WIPE_ROW=3 ENC_TAG_DEST_ROW=6 ENC_TAG_KEY_ROW=9 DEC_TAG_DEST_ROW=8 DEC_TAG_KEY_ROW=11
LOCATION_PATH_ROW=11

# SelectMenu of the open drop-down ($1 e or d), the location dialog's path
# set to drive $2 and its mask to $3, the listing of $4 files.
open_listing() {
  local menu="$1" drive="$2" mask="$3" count="$4"
  key "$menu" "Select the file to $([ "$menu" = e ] && echo encrypt || echo decrypt) from a directory listing using a color bar."
  key Enter "Where is the file to $([ "$menu" = e ] && echo encrypt || echo decrypt)?"
  wait_cursor $LOCATION_PATH_ROW
  at C-Home $LOCATION_PATH_ROW
  text "$drive:\\"
  at Up $((LOCATION_PATH_ROW - 2))
  send_key C-Home
  text "$mask"
  send_key F10
  wait_for "Directory of $drive:\\ with $count file(s)"
}
# The real name the listing's bottom frame shows for the highlighted file.
footer_name() { row 20 | sed -n 's/^╠═ \(.*\) ═*╣$/\1/p' | sed 's/ *$//'; }
# Walks the three entries from the top: T on each file whose real name is
# one of the arguments (T tags and moves down), Down on the others.
tag_by_real_name() {
  local i shown want
  for i in 0 1 2; do
    poll test -n "$(footer_name)" || fail "the listing shows no real name for entry $i"
    shown=$(footer_name)
    want=no
    for n in "$@"; do [ "$shown" = "$n" ] && want=yes; done
    if [ "$want" = yes ]; then send_key T; else send_key Down; fi
    [ $i -lt 2 ] && { poll test "$(footer_name)" != "$shown" || fail "the bar did not move from '$shown'"; }
  done
  screen_text | grep -qF "You have" && fail "a box opened while tagging"
  [ "$(screen_text | grep -c '^║T')" = $# ] || fail "not $# entries tagged: $(screen_text | grep '^║T')"
}

start_krf "E=$tmp/wipe;F=$tmp/wipe_out"

# ---- Removal by Delete of the two files tagged by their real names.
open_listing e C '*.*' 3
tag_by_real_name "quarterly a.xls" "quarterly c.xls"
key R "What to remove?"
key T "Which method?"
send_key D
wait_for "<-Deleted->"
poll test "$(screen_text | grep -c '<-Deleted->')" = 2 || fail "not two entries marked deleted"
only_files "$tmp/work" "quarterly b.xls"
cmp -s "$tmp/orig/quarterly b.xls" "$tmp/work/quarterly b.xls" || fail "the untagged file changed"
send_key Escape
wait_for "Clear your default encryption/decryption key from the menu screens."

# ---- A batch with wipe Y over the copies in E:, the same two tagged.
close_drop_down
open_listing e E '*.*' 3
tag_by_real_name "quarterly a.xls" "quarterly c.xls"
key Enter "Multiple File Operation"
wait_for "You have tagged 2 file(s)."
send_key y
wait_for "Encrypt Tagged File(s) Setup"
wait_cursor $ENC_TAG_KEY_ROW 8
text "LongNames1"
at Down $ENC_TAG_WIPE_ROW 8
text y
at Down $ENC_TAG_WIPE_ROW 41
at Down $ENC_TAG_DEST_ROW
at C-Home $ENC_TAG_DEST_ROW 8
text 'e:\'
at Down $ENC_TAG_KEY_ROW
send_key F10
wait_for "Encrypt Status"
wait_for "Encrypting file 2 of 2"
wait_for "Clear your default encryption/decryption key from the menu screens."
cmp -s "$tmp/orig/quarterly b.xls" "$tmp/wipe/quarterly b.xls" || fail "the untagged file changed"
[ "$(ls "$tmp/wipe" | grep -c '\.~00$')" = 2 ] || fail "not two outputs: $(ls "$tmp/wipe")"
[ -e "$tmp/wipe/quarterly a.xls" ] && fail "quarterly a.xls was not wiped"
[ -e "$tmp/wipe/quarterly c.xls" ] && fail "quarterly c.xls was not wiped"

# ---- The two outputs decrypted into F: come back under their real names.
close_drop_down
open_listing d E '*.~*' 2
key C-t "T►"
key Enter "Multiple File Operation"
send_key y
wait_for "Decrypt Tagged File(s) Setup"
wait_cursor $DEC_TAG_KEY_ROW
at Up $DEC_TAG_DEST_ROW
at C-Home $DEC_TAG_DEST_ROW 8
text 'f:\'
send_key F10
wait_for "Decrypting file 2 of 2"
wait_for "Clear your default encryption/decryption key from the menu screens."
only_files "$tmp/wipe_out" "quarterly a.xls" "quarterly c.xls"
for n in "quarterly a.xls" "quarterly c.xls"; do
  cmp -s "$tmp/orig/$n" "$tmp/wipe_out/$n" || fail "$n came back different"
done
quit_krf
echo ok

#!/usr/bin/env bash
# krf in a real terminal: the title screen, the menu by letters and arrows,
# F1 help from the menu, a configuration saved with Install / Retain and
# loaded again with Install / Load&Use, Ctrl+C ignored, Exit-DOS, and the
# shell's screen and cursor as they were before krf started.  At start krf
# removes what killed runs left beside its configuration file, and nothing
# else.
krf="$1"
. "$(dirname "$0")/krf_lib.sh"
mkdir "$tmp/work"
start_shell

# Hidden temporaries: one of a process that is gone, one of a live one (this
# script), and one elsewhere.
sh -c 'exit 0' &
dead=$!
wait "$dead"
mkdir "$tmp/other"
for f in "work/.krf-$dead-0-0badc0de.tmp" "work/.krf-$$-0-0badc0de.tmp" "other/.krf-$dead-0-0badc0de.tmp"; do
  echo left >"$tmp/$f"
done
# The dead process's were left two days ago; the live one's is being written.
touch -d '2 days ago' "$tmp/work/.krf-$dead-0-0badc0de.tmp" "$tmp/other/.krf-$dead-0-0badc0de.tmp"

tm send-keys -t t "printf 'BEFORE-KRF\\n'" Enter
wait_for "BEFORE-KRF"
tm send-keys -t t "$krf; echo \"krf-status=\$?\"" Enter
wait_for "Secure file protection using multiple encryption methods."
[ -e "$tmp/work/.krf-$dead-0-0badc0de.tmp" ] && fail "a killed run's temporary beside KRF.CNF was left"
[ -e "$tmp/work/.krf-$$-0-0badc0de.tmp" ] || fail "a live process's temporary was removed"
[ -e "$tmp/other/.krf-$dead-0-0badc0de.tmp" ] || fail "a temporary in another directory was removed"
screen_text | grep -qF "██    ██ ███████" || fail "no block letters on the title screen"
[ "$(pane '#{alternate_on}')" = 1 ] || fail "krf does not use the alternate screen"

# Any key: the menu on Manual, its description at the bottom.
key x "On-Line manual.  Use F1 in specific areas for more information."
row 0 | grep -qF "► Krypsafe v2.10 ◄" || fail "menu bar title"
row 1 | grep -qF "Manual   Encrypt  Decrypt  FileStat Install  Quit" || fail "menu bar labels"

# Letters (either case) open a drop-down; arrows move along and within.
key e "Select the file to encrypt from a directory listing using a color bar."
row 3 | grep -qF "║ SelectMenu ║" || fail "Encrypt drop-down"
key Right "Select the file to decrypt from a directory listing using a color bar."
key Left "Select the file to encrypt from a directory listing using a color bar."
key Left "Quick start information to get you quickly started using Krypsafe."
key Down "What is Krypsafe?  An overview of what it can do for you."
key Up "Quick start information to get you quickly started using Krypsafe."
key Home "On-Line manual.  Use F1 in specific areas for more information."
key F "Select the file to analyze from a directory listing using a color bar."
key Escape "Mean, median, and other statistical analysis of the selected file."
wait_gone "║ SelectMenu ║"

# Ctrl+C is only a key: it beeps and krf goes on.
send_key C-c
key Home "On-Line manual.  Use F1 in specific areas for more information."

# F1: the menu's help pages; Esc back to the menu.
key F1 "Help/Manual -- Use Home, End, PgUp, and PgDn to move around"
wait_for "Location 20 page 1 of 2."
key PgDn "Location 21 page 2 of 2."
key Escape "On-Line manual.  Use F1 in specific areas for more information."

# Install / Retain: the save dialog; Enter on the name saves KRF.CNF here.
key i "Retain changes, save them to disk, and use these new defaults immediately."
key r "Save Configuration File"
wait_for "KRF.CNF"
key Enter "Retain changes, save them to disk, and use these new defaults immediately."
[ "$(stat -c %s "$tmp/work/KRF.CNF" 2>/dev/null)" = 382 ] || fail "KRF.CNF was not saved with 382 bytes"
[ "$(od -An -tu1 -j4 -N1 "$tmp/work/KRF.CNF" | tr -d ' ')" = 1 ] || fail "saved window background is not blue"

# The file is changed outside (window background green), then Install /
# Load&Use reads it and the menu is drawn in the new colour.
tm capture-pane -p -e -t t | sed -n 1p > "$tmp/bar-before"
printf '\002' | dd of="$tmp/work/KRF.CNF" bs=1 seek=4 conv=notrunc status=none
key Escape "Install/Alter the default configuration of Krypsafe."
key Down "Retain changes"
key Up "Load and use the defaults in the local configuration file (KRF.CNF)."
key Enter "Load Configuration File"
send_key Enter
wait_gone "Load Configuration File"
wait_for "Load and use the defaults in the local configuration file (KRF.CNF)."
tm capture-pane -p -e -t t | sed -n 1p > "$tmp/bar-after"
cmp -s "$tmp/bar-before" "$tmp/bar-after" && fail "Load&Use did not change the colours"
grep -q '42m\|;2m' "$tmp/bar-after" || fail "the menu bar is not on green after Load&Use"

# Quit / Exit-DOS: Esc closes the drop-down, Esc again goes to Quit, E leaves.
key Escape "Install/Alter the default configuration of Krypsafe."
key Escape "Exit Krypsafe and return to DOS."
send_key e
wait_for "krf-status=0"

# The shell's screen and cursor are back as they were.
[ "$(pane '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
[ "$(pane '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
screen_text | grep -qF "BEFORE-KRF" || fail "the shell's screen did not come back"
[ "$(row 3)" = "krf-status=0" ] || fail "the shell's output did not continue under the command line"
[ "$(pane "#{cursor_y}")" = 4 ] || fail "cursor on row $(pane "#{cursor_y}"), expected 4 (after the new prompt)"
echo ok

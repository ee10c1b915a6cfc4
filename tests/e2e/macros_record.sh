#!/usr/bin/env bash
# Keyboard macros in krf: a macro recorded from the macro menu (Alt+=) that
# opens Encrypt / Type Name, written under Shift+F3, listed; a second one
# written under Shift+F10.  Started again with /m= naming the file, the
# Shift+F10 macro runs by itself after the title screen and Shift+F3 opens
# the form.
krf="$1"
. "$(dirname "$0")/macros_lib.sh"
start_shell
start_krf ""

# Record: R, then the keys that open the form; Alt+= ends the recording
# and brings the menu back.
key M-= "$MACRO_MENU"
key r "Starting to record keystrokes for macro."
wait_gone "Starting to record keystrokes for macro."
open_encrypt_form
key M-= "No further keystrokes will be recorded!"
wait_for "$MACRO_MENU"

# Write it: 3 is Shift+F3, then the description.
key w "Write Macro Information"
key 3 "Press the key to attach the macro to?  Shift+F3"
tm send-keys -t t -l "Opens Encrypt by name"
wait_for "Description? Opens Encrypt by name"
tm send-keys -t t Enter
wait_gone "Write Macro Information"
wait_for "$MACRO_MENU"
[ "$(stat -c %s "$tmp/work/KRF.MAC" 2>/dev/null)" = 2060 ] || fail "KRF.MAC does not hold one 2060-byte record"

# The same keys once more under Shift+F10 (0): the file grows by a record.
key w "Write Macro Information"
key 0 "Press the key to attach the macro to?  Shift+F10"
# The description field holds the last one: Ctrl+Home empties it.
key C-Home "Description? ▬"
tm send-keys -t t -l "Autostart"
wait_for "Description? Autostart▬"
tm send-keys -t t Enter
wait_gone "Write Macro Information"
wait_for "$MACRO_MENU"
[ "$(stat -c %s "$tmp/work/KRF.MAC")" = 4120 ] || fail "KRF.MAC did not grow to two records"

# The listing.
key s "Show Macro Information"
wait_for "Shift+F3               Opens Encrypt by name"
wait_for "Shift+F10              Autostart"
tm send-keys -t t x
wait_gone "Show Macro Information"
wait_for "$MACRO_MENU"

# E: back to the form the recording ended in; Esc leaves it.
tm send-keys -t t e
wait_gone "$MACRO_MENU"
wait_for "Encrypt Single File Setup"
tm send-keys -t t Escape
wait_gone "Encrypt Single File Setup"
wait_for "$MENU_LINE"
tm send-keys -t t Escape
wait_gone "Clear Key"
quit_krf

# Again, with the macro file under another name given by /m=.
mv "$tmp/work/KRF.MAC" "$tmp/work/MINE.MAC"
tm send-keys -t t clear Enter
# The autostart macro opens the form right after the title screen.
start_krf '/m=C:\\MINE.MAC' /bin/sh "Encrypt Single File Setup"
tm send-keys -t t Escape
wait_gone "Encrypt Single File Setup"
tm send-keys -t t Escape
wait_gone "Clear Key"
# Shift+F3 plays the first macro.
tm send-keys -t t S-F3
wait_for "Encrypt Single File Setup"
tm send-keys -t t Escape
wait_gone "Encrypt Single File Setup"
tm send-keys -t t Escape
wait_gone "Clear Key"
quit_krf
[ ! -e "$tmp/work/KRF.MAC" ] || fail "a KRF.MAC appeared although /m= named another file"
echo ok

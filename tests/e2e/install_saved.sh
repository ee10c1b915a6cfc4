#!/usr/bin/env bash
# Install screens end to end: Install / Colors changes the window
# background to green and the save dialog that follows writes KRF.CNF; a new
# run of krf draws its windows on green.  Install / WipePass 7, saved, is the
# last byte of KRF.CNF.
krf="$1"
. "$(dirname "$0")/forms_lib.sh"

# The machine may be loaded: every wait allows a minute.
wait_for() {
  for _ in $(seq 1 3000); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.02
  done
  fail "the pane never showed '$1'"
}
wait_gone() {
  for _ in $(seq 1 3000); do
    screen_text | grep -qF -- "$1" || return 0
    sleep 0.02
  done
  fail "the pane still shows '$1'"
}
wait_cursor() {
  for _ in $(seq 1 3000); do
    [ "$(pane '#{cursor_y},#{cursor_x}')" = "$1,$2" ] && return 0
    sleep 0.02
  done
  fail "the cursor never reached row $1 column $2 (at $(pane '#{cursor_y},#{cursor_x}'))"
}

cnf="$tmp/work/KRF.CNF"
byte_at() { od -An -tu1 -j"$1" -N1 "$cnf" | tr -d ' '; }
bar_cells() { tm capture-pane -p -e -t t | sed -n 2p; }
leave_krf() {
  key Escape "Install/Alter the default configuration of Krypsafe."
  key Escape "Exit Krypsafe and return to DOS."
  tm send-keys -t t e
  wait_for "krf-status=0"
}

start_krf
bar_cells > "$tmp/bar-before"
grep -q '42m\|;2m' "$tmp/bar-before" && fail "the menu bar is on green before any change"

# Install / Colors: rows 0-5 of the colour list stand on screen rows 5-10,
# the value in column 42.  Down to row 3 (alternate background), 2, F10.
key i "Retain changes, save them to disk, and use these new defaults immediately."
tm send-keys -t t c
wait_for "Install Colors"
wait_cursor 5 42
at Down 6 42
at Down 7 42
at Down 8 42
text 2
tm send-keys -t t F10
wait_for "Save Configuration File"
tm send-keys -t t Enter
wait_gone "Save Configuration File"
wait_for "Install the colors for use throughout Krypsafe."
[ "$(stat -c %s "$cnf" 2>/dev/null)" = 382 ] || fail "KRF.CNF was not saved with 382 bytes"
[ "$(byte_at 4)" = 2 ] || fail "saved window background is $(byte_at 4), expected 2"

# Install / WipePass: 7, then the save.
tm send-keys -t t w
wait_for "How many passes (1-99)?"
text 7
tm send-keys -t t Enter
wait_for "Save Configuration File"
tm send-keys -t t Enter
wait_gone "Save Configuration File"
wait_for "Default number of disk passes for securely erasing your file after enc/dec."
[ "$(byte_at 381)" = 7 ] || fail "byte 381 of KRF.CNF is $(byte_at 381), expected 7"
leave_krf

# A new run reads KRF.CNF at start-up: the menu bar is drawn on green.
tm send-keys -t t "clear; KRF_DRIVES='C=$tmp/work;D=$tmp/out' $krf; echo \"krf-status=\$?\"" Enter
wait_for "Secure file protection using multiple encryption methods."
key x "On-Line manual.  Use F1 in specific areas for more information."
bar_cells > "$tmp/bar-after"
grep -q '42m\|;2m' "$tmp/bar-after" || { cat -v "$tmp/bar-after" >&2; fail "the menu bar is not on green in the new run"; }
tm send-keys -t t Escape
wait_for "Exit Krypsafe and return to DOS."
tm send-keys -t t e
wait_for "krf-status=0"
echo ok

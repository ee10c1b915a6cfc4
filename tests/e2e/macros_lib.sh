# Shared by the macro and shell end-to-end scripts: krf in tmux with a
# temporary directory as drive C: (current), and waits long enough for a
# loaded machine.  Source it with $krf set to the program.
. "$(dirname "${BASH_SOURCE[0]}")/krf_lib.sh"
mkdir "$tmp/work"

# A minute at most for what the pane should show (or stop showing).
wait_for() {
  local end=$((SECONDS + 60))
  while [ $SECONDS -lt $end ]; do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "the pane never showed '$1'"
}
wait_gone() {
  local end=$((SECONDS + 60))
  while [ $SECONDS -lt $end ]; do
    screen_text | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "the pane still shows '$1'"
}
# The cursor as "column,row".
cursor() { pane '#{cursor_x},#{cursor_y}'; }

MENU_LINE="Manual   Encrypt  Decrypt  FileStat Install  Quit"
MACRO_MENU="Your selection (RWSCNE)?"

# krf with the given arguments and the shell named by $2 (SHELL), past the
# title screen until the pane shows $3 (the menu bar).
start_krf() {
  local args="$1" shell="${2:-/bin/sh}" expect="${3:-$MENU_LINE}"
  tm send-keys -t t "SHELL=$shell KRF_DRIVES='C=$tmp/work' $krf $args; echo \"krf-status=\$?\"" Enter
  wait_for "Secure file protection using multiple encryption methods."
  tm send-keys -t t x
  wait_for "$expect"
}
# From the menu bar (no drop-down open) to the shell again.
quit_krf() {
  tm send-keys -t t Escape
  wait_for "Exit Krypsafe and return to DOS."
  tm send-keys -t t e
  wait_for "krf-status=0"
}
# Encrypt / Type Name from the menu bar: the single-file form.
open_encrypt_form() {
  key e "Select the file to encrypt from a directory listing using a color bar."
  key Down "Type the file's name.  No need for a directory, you know the file's name."
  key Enter "Encrypt Single File Setup"
}

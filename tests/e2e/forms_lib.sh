# Shared by the encrypt/decrypt end-to-end scripts: krf in tmux with two
# temporary directories as drives, C: (current, where the files start) and
# D: (where decrypted files go), and helpers that walk the setup forms.
# Source it with $krf set to the program.
. "$(dirname "${BASH_SOURCE[0]}")/krf_lib.sh"
mkdir "$tmp/work" "$tmp/out"

# The cursor's row (and column) in the pane.
cursor_at() {
  [ "$(pane '#{cursor_y}')" = "$1" ] && { [ -z "${2:-}" ] || [ "$(pane '#{cursor_x}')" = "$2" ]; }
}
wait_cursor() {
  poll cursor_at "$@" || fail "the cursor never reached row $1${2:+ column $2} (at $(pane '#{cursor_y},#{cursor_x}'))"
}
# A key, then a wait until the cursor is on the field at that row (and
# column).
at() {
  local k="$1"
  shift
  send_key "$k"
  wait_cursor "$@"
}
# Literal text into the current field, sent at once as a paste would be
# (doubled letters included).
text() {
  last_key=
  tm send-keys -t t -l "$1"
}

# krf with C: ($tmp/work) and D: ($tmp/out), and the drives in $1 after them
# ("E=dir;F=dir").
start_krf() {
  start_shell
  tm send-keys -t t "KRF_DRIVES='C=$tmp/work;D=$tmp/out${1:+;$1}' $krf; echo \"krf-status=\$?\"" Enter
  wait_for "Secure file protection using multiple encryption methods."
  key x "On-Line manual.  Use F1 in specific areas for more information."
}
# From an open Encrypt or Decrypt drop-down (where the menu comes back after
# their commands) to the bar.
close_drop_down() {
  send_key Escape
  wait_gone "║ Clear Key  ║"
}
quit_krf() {
  close_drop_down
  key Escape "Exit Krypsafe and return to DOS."
  send_key e
  wait_for "krf-status=0"
}

# Field rows of the single-file forms.
ENC_LEVEL_ROW=2 ENC_WIPE_COLUMN=8 ENC_LEVEL_COLUMN=41 ENC_KEY_ROW=11 ENC_SOURCE_ROW=14 ENC_DEST_ROW=17
DEC_DEST_DIR_ROW=11 DEC_KEY_ROW=14 DEC_SOURCE_ROW=17

# Encrypt / Type Name with no key kept (the form starts on the key):
# key, source name, level; then the run to its end and the menu back on
# Encrypt / Clear Key.
encrypt_typed() {
  local key="$1" name="$2" level="$3"
  key e "Select the file to encrypt from a directory listing using a color bar."
  key Down "Type the file's name.  No need for a directory, you know the file's name."
  key Enter "Encrypt Single File Setup"
  wait_cursor $ENC_KEY_ROW
  text "$key"
  at Down $ENC_SOURCE_ROW
  at C-Home $ENC_SOURCE_ROW 8
  text "$name"
  at Down $ENC_DEST_ROW
  at Down $ENC_LEVEL_ROW $ENC_WIPE_COLUMN
  at Enter $ENC_LEVEL_ROW $ENC_LEVEL_COLUMN
  text "$level"
  send_key F10
  wait_for "*** Operation successful! ***"
  wait_for "Clear your default encryption/decryption key from the menu screens."
}

# Decrypt / Type Name with the key kept (the form starts on the name):
# name, key, destination directory; then F10.  The caller waits for the
# outcome.
decrypt_typed() {
  local name="$1" key="$2" dest="$3"
  close_drop_down
  key d "Select the file to decrypt from a directory listing using a color bar."
  key Down "Type the file's name.  No need for a directory, you know the file's name."
  key Enter "Decrypt Single File Setup"
  wait_cursor $DEC_SOURCE_ROW
  at C-Home $DEC_SOURCE_ROW 8
  text "$name"
  at Up $DEC_KEY_ROW
  at C-Home $DEC_KEY_ROW 8
  text "$key"
  at Up $DEC_DEST_DIR_ROW
  at C-Home $DEC_DEST_DIR_ROW 8
  text "$dest"
  send_key F10
}


# Shared by krf's end-to-end scripts.
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
# One row of the pane (0-based).
row() { screen_text | sed -n "$(($1 + 1))p"; }
# Starts the session: a plain shell in an 80x25 pane, set up before it runs.
start_shell() {
  new_pane "cd $tmp/work && exec env -u TMUX TERM=tmux-256color PS1='sh$ ' sh"
  wait_for 'sh$'
}
# A key, then a wait for what it should show.
key() {
  send_key "$1"
  wait_for "$2"
}
# Exactly these names in directory $1 (hidden ones included).
only_files() {
  local dir="$1"
  shift
  [ "$(ls -A "$dir" | sort | tr '\n' '/')" = "$(printf '%s\n' "$@" | sort | tr '\n' '/')" ] ||
    fail "$dir holds: $(ls -A "$dir" | tr '\n' '/'), expected: $*"
}

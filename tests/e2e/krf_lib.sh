# Shared by krf's end-to-end scripts: a private tmux server (its own socket
# name, its socket in a temporary directory) with one 80x25 pane.
set -u
export LC_ALL=C.UTF-8
sock="krf-e2e-$$-${RANDOM}"
tmp=$(mktemp -d)
export TMUX_TMPDIR="$tmp"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1; rm -rf "$tmp"; }
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- pane ---" >&2
  tm capture-pane -p -t t >&2 2>/dev/null
  exit 1
}
screen_text() { tm capture-pane -p -t t; }
pane() { tm display -p -t t "$1"; }
# Waits until the pane shows a fixed string (about four seconds at most).
wait_for() {
  for _ in $(seq 1 200); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.02
  done
  fail "the pane never showed '$1'"
}
# Waits until a fixed string has gone from the pane.
wait_gone() {
  for _ in $(seq 1 200); do
    screen_text | grep -qF -- "$1" || return 0
    sleep 0.02
  done
  fail "the pane still shows '$1'"
}
# One row of the pane (0-based).
row() { screen_text | sed -n "$(($1 + 1))p"; }
# Starts the session: a plain shell in an 80x25 pane, set up before it runs.
start_shell() {
  tm new-session -d -s t -x 80 -y 25 "sleep 0.3; cd $tmp/work && exec env -u TMUX TERM=tmux-256color PS1='sh$ ' sh"
  tm set -g window-size manual
  tm set -g remain-on-exit on
  tm resize-window -t t -x 80 -y 25
  wait_for 'sh$'
}
# A key, then a wait for what it should show.
key() {
  tm send-keys -t t "$1"
  wait_for "$2"
}

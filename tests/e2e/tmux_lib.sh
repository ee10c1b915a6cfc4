# Shared by every end-to-end script: a private tmux server (its own socket
# name, its socket in a temporary directory) with one 80x25 pane, and waits
# on what the pane shows.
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
# Starts session t whose pane runs the shell command once the pane is fully
# set up (a program that starts at once could otherwise lose its output).
new_pane() {
  tm new-session -d -s t -x 80 -y 25 "sleep 0.3; $1"
  tm set -g window-size manual
  tm set -g remain-on-exit on
  tm resize-window -t t -x 80 -y 25
}

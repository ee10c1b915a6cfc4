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
# How long any one wait may take.  The machine may be loaded (two cores
# shared by many builds), so the limit is generous; the polls are frequent,
# so a wait on a quiet machine ends within a few tens of milliseconds.
: "${E2E_WAIT_SECONDS:=60}"
# Runs a command until it succeeds; 1 once the limit has passed.
poll() {
  local deadline=$((SECONDS + E2E_WAIT_SECONDS))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
shows() { screen_text | grep -qF -- "$1"; }
# Waits until the pane shows a fixed string.
wait_for() { poll shows "$1" || fail "the pane never showed '$1' (waited ${E2E_WAIT_SECONDS} s)"; }
# Waits until the pane shows a line matching an extended regular expression
# (the shell's "krf-status=143", say, not the command line that prints it).
shows_re() { screen_text | grep -qE -- "$1"; }
wait_for_re() { poll shows_re "$1" || fail "the pane never matched '$1' (waited ${E2E_WAIT_SECONDS} s)"; }
# Waits until a fixed string has gone from the pane.
hidden() { ! shows "$1"; }
wait_gone() { poll hidden "$1" || fail "the pane still shows '$1' (waited ${E2E_WAIT_SECONDS} s)"; }
# Sends one key by its tmux name.  The same key twice in a row gets a pause
# in between, so the program never takes the two for one held key.
last_key=
send_key() {
  [ "$1" = "$last_key" ] && sleep 0.3
  last_key="$1"
  tm send-keys -t t "$1"
}
# Starts session t whose pane runs the shell command once the pane is fully
# set up (a program that starts at once could otherwise lose its output).
new_pane() {
  tm new-session -d -s t -x 80 -y 25 "sleep 0.3; $1"
  tm set -g window-size manual
  tm set -g remain-on-exit on
  tm resize-window -t t -x 80 -y 25
}

# Shared by the screen end-to-end scripts: a private tmux server at 80x25.
# Source it with $prog set to the echo program.
set -u
export LC_ALL=C.UTF-8
sock="krf-screen-$$-${RANDOM}"
tmp=$(mktemp -d)
export TMUX_TMPDIR="$tmp"  # the server socket goes with the rest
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
# Waits until the pane shows a fixed string.
wait_for() {
  for _ in $(seq 1 200); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.02
  done
  fail "the pane never showed '$1'"
}
pane() { tm display -p -t t "$1"; }
# Starts a session whose pane runs the given shell command once the pane is set up.
start_session() {
  tm new-session -d -s t -x 80 -y 25 "sleep 0.3; $1"
  tm set -g window-size manual
  tm set -g remain-on-exit on
  tm resize-window -t t -x 80 -y 25
}
# Waits for the pane's program to end; prints its status.
wait_dead() {
  local st
  for i in $(seq 1 300); do
    if [ "$(pane '#{pane_dead}')" = 1 ]; then
      st=$(pane '#{pane_dead_status}#{pane_dead_signal}')
      if [ -n "$st" ]; then
        echo "$st"
        return 0
      fi
    fi
    # Debian's tmux sometimes leaves the child unreaped (dead pane, no
    # status) until its server gets a SIGCHLD.
    [ $((i % 10)) -eq 0 ] && kill -CHLD "$(pane '#{pid}')" 2>/dev/null
    sleep 0.02
  done
  fail "the program did not end"
}

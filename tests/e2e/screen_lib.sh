# Shared by the screen end-to-end scripts.  Source it with $prog set to the
# echo program.
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
# Starts a session whose pane runs the given shell command once the pane is set up.
start_session() { new_pane "$1"; }
# Waits for the pane's program to end; prints its status.
dead_status=
ended() {
  dead_status=
  if [ "$(pane '#{pane_dead}')" = 1 ]; then
    dead_status=$(pane '#{pane_dead_status}#{pane_dead_signal}')
    [ -n "$dead_status" ] && return 0
    # Debian's tmux sometimes leaves the child unreaped (dead pane, no
    # status) until its server gets a SIGCHLD.
    kill -CHLD "$(pane '#{pid}')" 2>/dev/null
  fi
  return 1
}
wait_dead() {
  poll ended || fail "the program did not end (waited ${E2E_WAIT_SECONDS} s)"
  echo "$dead_status"
}

# Shared by the screen end-to-end scripts.  Source it with $prog set to the
# echo program.
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
# Starts a session whose pane runs the given shell command once the pane is set up.
start_session() { new_pane "$1"; }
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

#!/usr/bin/env bash
# krf in a window of 80x24, the size most terminals open at: the notice says
# the size, how to grow the window and how to leave; keys other than those
# it names do nothing (Ctrl+C, Ctrl+\, Ctrl+Z, Ctrl+D, F10, Enter and a
# letter reach no screen); g asks the terminal to grow, which tmux ignores,
# and nothing breaks; grown to 80x25 krf shows its title screen as it was;
# then q, and in a second run Esc, end krf with status 0, the terminal given
# back as it was and nothing written.
krf="$1"
. "$(dirname "$0")/krf_lib.sh"
mkdir "$tmp/work"
start_shell
tm resize-window -t t -x 80 -y 24
[ "$(pane '#{pane_height}')" = 24 ] || fail "the pane is $(pane '#{pane_height}') rows, not 24"

# The notice, read across the lines it is wrapped into.
notice_shows() { screen_text | tr '\n' ' ' | tr -s ' ' | grep -qF -- "$1"; }
wait_notice() { poll notice_shows "$1" || fail "the notice never showed '$1'"; }
krf_pid() { pgrep -P "$(pane '#{pane_pid}')" -x "$(basename "$krf")"; }

for leave in q Escape; do
  tm send-keys -t t "clear; stty -g >$tmp/before; $krf; echo \"krf-status=\$?\"; stty -g >$tmp/after" Enter
  wait_notice "Krypsafe needs a window of at least 80x25 characters (this one is 80x24)."
  wait_notice "Make the window larger, or press g to ask the terminal to make it 80x25."
  wait_notice "Press q or Esc to leave krf (nothing is saved)."
  wait_notice "Keys typed until then are ignored."
  pid=$(krf_pid) || fail "krf is not running"
  [ "$(pane '#{alternate_on}')" = 1 ] || fail "krf does not use the alternate screen"

  if [ "$leave" = q ]; then
    for k in C-c 'C-\' C-z C-d F10 Enter x g G; do
      send_key "$k"
      sleep 0.2
    done
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "a key other than q or Esc ended krf"
    notice_shows "(this one is 80x24)" || fail "the notice went away"
    [ "$(pane '#{pane_height}')" = 24 ] || fail "the window changed size"
    # Grown, krf shows its title screen: none of those keys reached it.
    tm resize-window -t t -x 80 -y 25
    wait_for "Secure file protection using multiple encryption methods."
    tm resize-window -t t -x 80 -y 24
    wait_notice "(this one is 80x24)"
  fi

  send_key "$leave"
  wait_for_re 'krf-status=[0-9]'
  shows "krf-status=0" || fail "$leave: krf ended with $(screen_text | grep -o 'krf-status=[0-9]*')"
  poll test -s "$tmp/after" || fail "the shell did not go on"
  cmp -s "$tmp/before" "$tmp/after" || fail "$leave: stty settings not restored"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "$leave: still on the alternate screen"
  [ "$(pane '#{mouse_any_flag}#{mouse_sgr_flag}')" = 00 ] || fail "$leave: mouse reports still on"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "$leave: cursor left hidden"
  [ -z "$(ls -A "$tmp/work")" ] || fail "$leave: krf left $(ls -A "$tmp/work")"
  rm -f "$tmp/before" "$tmp/after"
done
echo ok

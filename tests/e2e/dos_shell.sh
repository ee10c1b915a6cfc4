#!/usr/bin/env bash
# Ctrl+X in krf: the user's shell on the terminal's own screen, a command's
# output, and after exit the same screen and cursor with the interrupted
# key wait going on -- on the macro menu and on a form field.  A $SHELL that
# cannot be started gives way to /bin/sh, with a note.  SIGTERM to krf while
# the shell runs ends the shell first and gives the terminal back.
krf="$1"
. "$(dirname "$0")/macros_lib.sh"
start_shell
start_krf ""

# Runs the shell from where krf waits now, shows a command's output, and
# checks that exit brings back the very same screen and cursor.
shell_round_trip() {
  local before_screen before_cursor
  before_screen=$(screen_text)
  before_cursor=$(cursor)
  tm send-keys -t t C-x
  wait_for "Type exit to return to Krypsafe"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "the shell runs on krf's alternate screen"
  tm send-keys -t t "echo shell-says-\$((6 * 7))" Enter
  wait_for "shell-says-42"
  tm send-keys -t t "exit" Enter
  wait_gone "shell-says-42"
  wait_for "$(printf '%s\n' "$before_screen" | sed -n 1p)"
  for _ in $(seq 1 200); do
    [ "$(screen_text)" = "$before_screen" ] && [ "$(cursor)" = "$before_cursor" ] && return 0
    sleep 0.05
  done
  fail "after exit the screen or cursor differ (cursor $(cursor), was $before_cursor)"
}

# On the macro menu: after the shell the menu still takes its choice.
key M-= "$MACRO_MENU"
shell_round_trip
key s "Show Macro Information"
tm send-keys -t t x
wait_gone "Show Macro Information"
wait_for "$MACRO_MENU"
tm send-keys -t t e
wait_gone "$MACRO_MENU"

# On a form field: typing goes on into the same field.
open_encrypt_form
shell_round_trip
tm send-keys -t t -l "abc"
wait_for "--> abc▬"
tm send-keys -t t Escape
wait_gone "Encrypt Single File Setup"
tm send-keys -t t Escape
wait_gone "Clear Key"

# Ctrl+C in the shell stops the shell's command, not krf.
tm send-keys -t t C-x
wait_for "Type exit to return to Krypsafe"
tm send-keys -t t "sleep 60; echo not-interrupted" Enter
sleep 0.5
tm send-keys -t t C-c
tm send-keys -t t "echo status-\$?" Enter
wait_for "status-130"
screen_text | grep -qx "not-interrupted" && fail "Ctrl+C did not reach the shell's command"
tm send-keys -t t "exit" Enter
wait_for "$MENU_LINE"
quit_krf

# A shell that cannot be started: a note, and /bin/sh instead; exit brings
# krf's screen back.
tm send-keys -t t clear Enter
start_krf "" /nonexistent
tm send-keys -t t C-x
wait_for "Could not find the shell /nonexistent for DOS Shell"
wait_for "Starting /bin/sh instead."
tm send-keys -t t "echo fallback-\$((20 + 1))" Enter
wait_for "fallback-21"
tm send-keys -t t "exit" Enter
wait_for "$MENU_LINE"
quit_krf

# SIGTERM to krf while the shell runs: the shell is ended (no orphan keeps
# the terminal), the terminal is as before, and the first shell reads the
# next command.
tm send-keys -t t clear Enter
tm send-keys -t t "stty -g > $tmp/stty.before" Enter
start_krf ""
tm send-keys -t t C-x
wait_for "Type exit to return to Krypsafe"
tm send-keys -t t "echo \$\$ > $tmp/inner.pid; echo \$PPID > $tmp/krf.pid; echo pids-noted" Enter
wait_for "pids-noted"
kill -TERM "$(cat "$tmp/krf.pid")"
wait_for "krf-status=143"
inner=$(cat "$tmp/inner.pid")
for _ in $(seq 1 100); do kill -0 "$inner" 2>/dev/null || break; sleep 0.05; done
kill -0 "$inner" 2>/dev/null && fail "the shell krf started still runs after krf ended"
tm send-keys -t t "stty -g > $tmp/stty.after; echo back-\$((40 + 2))" Enter
wait_for "back-42"
cmp -s "$tmp/stty.before" "$tmp/stty.after" || fail "the terminal settings differ after SIGTERM"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "still on the alternate screen after SIGTERM"
echo ok

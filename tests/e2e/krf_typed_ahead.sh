#!/usr/bin/env bash
# A key being typed into krf's form when a signal ends krf: what was typed
# and not yet read by krf never reaches the shell that gets the terminal back
# (neither run as a command nor kept in its history).  krf is stopped while
# the rest of the key is typed, as if it were busy, and SIGTERM ends it as
# it goes on.
krf="$1"
. "$(dirname "$0")/forms_lib.sh"

# The shell without job control, so that it does not take the terminal back
# while krf is stopped.
start_shell
tm send-keys -t t "set +m; KRF_DRIVES='C=$tmp/work;D=$tmp/out' $krf; echo \"krf-status=\$?\"" Enter
wait_for "Secure file protection using multiple encryption methods."
key x "On-Line manual.  Use F1 in specific areas for more information."
key e "Select the file to encrypt from a directory listing using a color bar."
key Down "Type the file's name.  No need for a directory, you know the file's name."
key Enter "Encrypt Single File Setup"
wait_cursor $ENC_KEY_ROW 8
text "Half"
wait_cursor $ENC_KEY_ROW 12
pid=$(pgrep -P "$(pane '#{pane_pid}')" -x krf)
[ -n "$pid" ] || fail "no krf process under the pane's shell"
kill -STOP "$pid"
text "TypedAhead"
# One more command through the tmux server: by the time it answers, the
# keys sent before it have been written to the terminal.
pane '#{pane_pid}' >/dev/null
kill -TERM "$pid"
kill -CONT "$pid"
wait_for "krf-status=143"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the terminal was left on the program's screen"

# The shell reads only what is typed now.
tm send-keys -t t "echo back-\$((40 + 2))" Enter
answered() { shows "back-42" || shows "not found"; }
poll answered || fail "the shell never answered"
shows "TypedAhead" && fail "the shell was given the key typed ahead"
shows "back-42" || fail "the shell did not run the line typed after krf ended"
echo ok

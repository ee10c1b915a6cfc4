#!/usr/bin/env bash
# Every signal that ends the program gives the terminal back usable first:
# the same stty settings, the normal screen, no mouse reports, a visible
# cursor, and the status a shell shows for that signal.  SIGINT, SIGQUIT,
# SIGPIPE and SIGXFSZ do not end it: it goes on reading keys.
prog="$1"
. "$(dirname "$0")/screen_lib.sh"

# signal | what it does
while IFS='|' read -r sig effect; do
  [ -n "$sig" ] || continue
  rm -rf "${tmp:?}"/*
  start_session "cd $tmp && stty -g > before && env TERM=xterm-256color LANG=C.UTF-8 KRF_ECHO_PIDFILE=$tmp/pid $prog; echo \$? > status; stty -g > after; echo SHELL-BACK; exec sleep 60"
  wait_for "keys 0 last ----"
  pid=$(cat "$tmp/pid")
  [ "$(pane '#{alternate_on}')" = 1 ] || fail "the program does not use the alternate screen"

  kill -"$sig" "$pid"
  if [ "$effect" = ignored ]; then
    tm send-keys -t t -H 61
    wait_for "keys 1 last 0061"
    kill -0 "$pid" 2>/dev/null || fail "SIG$sig ended the program"
    tm send-keys -t t -H 51
    wait_for "SHELL-BACK"
    expected=0
  else
    wait_for "SHELL-BACK"
    expected=$((128 + $(kill -l "$sig")))
  fi
  [ "$(cat "$tmp/status")" = "$expected" ] || fail "SIG$sig: status $(cat "$tmp/status"), expected $expected"
  cmp -s "$tmp/before" "$tmp/after" || fail "SIG$sig: stty settings not restored"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "SIG$sig: still on the alternate screen"
  [ "$(pane '#{mouse_any_flag}#{mouse_sgr_flag}')" = 00 ] || fail "SIG$sig: mouse reports still on"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "SIG$sig: cursor left hidden"
  tm kill-server
done <<'END'
TERM|ends
HUP|ends
USR1|ends
USR2|ends
ALRM|ends
VTALRM|ends
PROF|ends
IO|ends
PWR|ends
STKFLT|ends
RTMIN|ends
RTMAX|ends
SEGV|ends
ABRT|ends
TRAP|ends
SYS|ends
XCPU|ends
INT|ignored
QUIT|ignored
PIPE|ignored
XFSZ|ignored
END
echo "ok"

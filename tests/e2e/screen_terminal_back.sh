#!/usr/bin/env bash
# After the program ends by SIGTERM, SIGHUP or a fatal signal the terminal
# must be usable again: the same stty settings, the normal screen, no mouse
# reports, a visible cursor.  SIGINT and SIGQUIT do not end it.
prog="$1"
. "$(dirname "$0")/screen_lib.sh"

for sig in TERM HUP SEGV; do
  rm -f "$tmp"/*
  start_session "cd $tmp && stty -g > before && env TERM=xterm-256color LANG=C.UTF-8 KRF_ECHO_PIDFILE=$tmp/pid $prog; echo \$? > status; stty -g > after; echo SHELL-BACK; exec sleep 60"
  wait_for "keys 0 last ----"
  pid=$(cat "$tmp/pid")
  [ "$(pane '#{alternate_on}')" = 1 ] || fail "the program does not use the alternate screen"

  kill -INT "$pid"
  kill -QUIT "$pid"
  tm send-keys -t t -H 61
  wait_for "keys 1 last 0061"

  kill -"$sig" "$pid"
  wait_for "SHELL-BACK"
  expected=$((128 + $(kill -l "$sig")))
  [ "$(cat "$tmp/status")" = "$expected" ] || fail "SIG$sig: status $(cat "$tmp/status"), expected $expected"
  cmp -s "$tmp/before" "$tmp/after" || fail "SIG$sig: stty settings not restored"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "SIG$sig: still on the alternate screen"
  [ "$(pane '#{mouse_any_flag}#{mouse_sgr_flag}')" = 00 ] || fail "SIG$sig: mouse reports still on"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "SIG$sig: cursor left hidden"
  tm kill-server
done
echo "ok"

#!/usr/bin/env bash
# No core of krf holds its key: with cores allowed (ulimit -c unlimited), krf
# ended by a signal that dumps core (SIGSEGV) just after a decryption, the
# key still kept, leaves no core.  Before it, a shell in the same directory
# with the same limit, ended the same way, shows that cores are written here
# and hold what the process had in memory.  Where no process can leave a
# core, the script says why and is skipped (exit 77).
krf="$1"
. "$(dirname "$0")/forms_lib.sh"

start_shell
tm send-keys -t t "ulimit -c unlimited; sh -c 'held=Control7730Text; kill -SEGV \$\$'; echo control-\$((1 + 1))" Enter
wait_for "control-2"
pattern=$(cat /proc/sys/kernel/core_pattern)
if ! shows "(core dumped)"; then
  echo "SKIP: no process can leave a core here (core_pattern '$pattern', hard core limit $(ulimit -Hc))"
  exit 77
fi
# Where cores are files in the process's own directory, the control's is
# there, with its text.
case "$pattern" in
  '|'* | */*) ;;
  *) grep -rqF Control7730Text "$tmp/work" || fail "the control's core in $tmp/work does not hold its text" ;;
esac
rm -f "$tmp/work"/core*

printf 'the plaintext of a small file\n' > "$tmp/work/plain.txt"
tm send-keys -t t "clear; KRF_DRIVES='C=$tmp/work;D=$tmp/out' $krf; echo \"krf-status=\$?\"" Enter
wait_for "Secure file protection using multiple encryption methods."
key x "On-Line manual.  Use F1 in specific areas for more information."
encrypt_typed "CoreKey8841" plain.txt 1
decrypt_typed 'plain.~00' "CoreKey8841" 'd:\'
decrypted() { cmp -s "$tmp/out/plain.txt" "$tmp/work/plain.txt"; }
poll decrypted || fail "plain.~00 was never decrypted into D:"
wait_for "Clear your default encryption/decryption key from the menu screens."
pid=$(pgrep -P "$(pane '#{pane_pid}')" -x krf)
[ -n "$pid" ] || fail "no krf process under the pane's shell"
kill -SEGV "$pid"
wait_for "krf-status=139"
shows "(core dumped)" && fail "krf left a core"
[ -z "$(find "$tmp/work" "$tmp/out" -name 'core*')" ] || fail "a core file is there: $(find "$tmp/work" "$tmp/out" -name 'core*')"
grep -rlF CoreKey8841 "$tmp/work" "$tmp/out" && fail "a file holds the key"
echo ok

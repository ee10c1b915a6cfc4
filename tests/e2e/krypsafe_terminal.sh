#!/usr/bin/env bash
# krypsafe in a real terminal (tmux at 80x25):
# 1. No key option: the key is asked for twice on the terminal and never
#    shown; the output decrypts with the key typed, also typed on --key-fd 0
#    when that is the terminal.  Two different keys: status 2 and nothing
#    written.
# 2. A file that takes more than a second shows the progress line on
#    standard error, and the line is gone when the file is done.  The
#    file's name (one that would set the title and the colours) is shown
#    there and in the line for the file with its control characters escaped.
#    The file comes through a named pipe a piece at a time, so the run takes
#    seconds however fast the machine is.
# 3. SIGTERM while the key is asked for, half of it typed: the shell gets a
#    terminal that echoes again, and nothing of the key.
# 4. decrypt --stdout to the terminal: refused, status 2.
krypsafe="$1"
. "$(dirname "$0")/krf_lib.sh"
mkdir "$tmp/work"
printf 'Typed Key 42\n' > "$tmp/key"
printf 'a small file\n' > "$tmp/work/small.txt"
mkdir "$tmp/odd" "$tmp/out"
head -c $((4 << 20)) /dev/urandom > "$tmp/big.bin"
"$krypsafe" encrypt -q -l 3 --key-file "$tmp/key" -o "$tmp" "$tmp/big.bin" || { echo "FAIL: no BIG.~00" >&2; exit 1; }
mkfifo "$tmp/odd/$(printf 'big\033]2;owned\007\033[41m.~00')"
odd='big\x1B]2;owned\x07\x1B[41m.~00'
run() { tm send-keys -t t "clear; $*; echo \"status=\$?\"" Enter; }
start_shell

# ---- 1. The key typed twice, never shown.
run "$krypsafe encrypt -l 3 small.txt"
wait_for "Key (5 to 40 characters):"
tm send-keys -t t -l "Typed Key 42"
tm send-keys -t t Enter
wait_for "The same key again:"
tm send-keys -t t -l "Typed Key 42"
tm send-keys -t t Enter
wait_for "status=0"
shows "small.txt -> SMALL.~00" || fail "no line for the file encrypted"
shows "Typed Key" && fail "the key typed was shown"
"$krypsafe" decrypt --key-file "$tmp/key" -o "$tmp/back" "$tmp/work/SMALL.~00" 2>/dev/null ||
  fail "the output does not decrypt with the key typed"
cmp -s "$tmp/back/small.txt" "$tmp/work/small.txt" || fail "the file came back different"

# --key-fd 0 on the terminal: asked for, without echo, all the same.
run "$krypsafe decrypt --key-fd 0 -o $tmp/fd SMALL.~00"
wait_for "Key (5 to 40 characters):"
tm send-keys -t t -l "Typed Key 42"
tm send-keys -t t Enter
wait_for "status=0"
shows "Typed Key" && fail "the key typed on --key-fd 0 was shown"
cmp -s "$tmp/fd/small.txt" "$tmp/work/small.txt" || fail "--key-fd 0 on the terminal gave another file"

run "$krypsafe encrypt -l 3 small.txt"
wait_for "Key (5 to 40 characters):"
tm send-keys -t t -l "Typed Key 42"
tm send-keys -t t Enter
wait_for "The same key again:"
tm send-keys -t t -l "Typed Key 43"
tm send-keys -t t Enter
wait_for "status=2"
shows "krypsafe: the two keys typed differ: nothing done" || fail "no line saying the keys differ"
only_files "$tmp/work" small.txt SMALL.~00

# ---- 2. The progress line, then gone; the name escaped.
# 64 pieces of 64 KiB, a tenth of a second apart.
(for i in $(seq 0 63); do
  dd if="$tmp/BIG.~00" bs=64k skip="$i" count=1 status=none
  sleep 0.1
done
tail -c +$((64 * 65536 + 1)) "$tmp/BIG.~00") > "$tmp/odd/"big*.~00 &
run "(cd ../odd && $krypsafe decrypt --key-file $tmp/key -o $tmp/out big*)"
wait_for "MB/s"
shows "$odd  " || fail "the progress line does not name the file, escaped"
[ "$(pane '#{pane_title}')" != owned ] || fail "the file's name set the terminal's title"
tm capture-pane -e -p -t t | grep -qF "$(printf '\033[41m')" && fail "the file's name set the terminal's colours"
wait_for "status=0"
shows "$odd -> " || fail "no line for the file decrypted"
shows "MB/s" && fail "the progress line stayed on the screen"
cmp -s "$tmp/out/big.bin" "$tmp/big.bin" || fail "the file through the pipe came back different"
wait

# ---- 3. SIGTERM at the question, half a key typed: the terminal echoes
# again, and the shell reads only what is typed after.
run "$krypsafe decrypt SMALL.~00"
wait_for "Key (5 to 40 characters):"
pid=$(pgrep -P "$(pane '#{pane_pid}')" -x krypsafe)
[ -n "$pid" ] || fail "no krypsafe process under the pane's shell"
echo_off() { stty -F "$(pane '#{pane_tty}')" -a | grep -q -- ' -echo '; }
poll echo_off || fail "the echo never went off for the key"
tm send-keys -t t -l "HalfTyped"
# One more command through the tmux server: by the time it answers, the
# keys sent before it have been written to the terminal.
pane '#{pane_pid}' >/dev/null
kill -TERM "$pid"
wait_for "status=143"
tm send-keys -t t "echo back-\$((40 + 2))" Enter
answered() { shows "back-42" || shows "not found"; }
poll answered || fail "the shell never answered"
shows "HalfTyped" && fail "the shell was given the key typed so far"
shows "back-42" || fail "the shell did not run the line typed after krypsafe ended"
wait_for 'sh$ echo back-$((40 + 2))'
only_files "$tmp/work" small.txt SMALL.~00

# ---- 4. No binary data on the terminal.
run "$krypsafe decrypt --stdout --key-file $tmp/key SMALL.~00"
wait_for "status=2"
shows "standard output is a terminal" || fail "no refusal to write to the terminal"
echo ok

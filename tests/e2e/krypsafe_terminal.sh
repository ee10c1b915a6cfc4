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
# 5. age, the default level: the passphrase asked for twice and taken as
#    typed (UTF-8, longer than krf's keys, blanks at its ends kept); the
#    line says that the key is being derived; age opens the file with the
#    same passphrase typed to it, and krypsafe's decrypt asks once.  Two
#    different passphrases: status 2 and nothing written.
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

# ---- 5. age: the passphrase exactly as typed, and the note while scrypt runs
# (work factor 19: a second or so, long enough to be seen).
pass='  パスワード123, longer than the forty characters of krf  '
printf '%s\n' "$pass" > "$tmp/pass"
printf '%s\n' "${pass#  }" > "$tmp/trimmed"
type_line() {
  tm send-keys -t t -l "$1"
  tm send-keys -t t Enter
}
run "$krypsafe encrypt --work-factor 19 small.txt"
wait_for "Passphrase:"
type_line "$pass"
wait_for "The same passphrase again:"
type_line "$pass"
wait_for "deriving the key from the passphrase"
wait_for "status=0"
shows "small.txt -> small.txt.age" || fail "no line for the file encrypted at age"
shows "パスワード" && fail "the passphrase typed was shown"
"$krypsafe" decrypt --stdout --key-file "$tmp/pass" "$tmp/work/small.txt.age" 2>/dev/null | cmp -s - "$tmp/work/small.txt" ||
  fail "the file does not open with the passphrase's bytes as typed"
"$krypsafe" decrypt --stdout --key-file "$tmp/trimmed" "$tmp/work/small.txt.age" >/dev/null 2>&1 &&
  fail "the passphrase without its leading blanks opened the file"
run "age -d -o $tmp/by-age small.txt.age"
wait_for "Enter passphrase:"
type_line "$pass"
wait_for "status=0"
cmp -s "$tmp/by-age" "$tmp/work/small.txt" || fail "age opened the file into other bytes"
run "$krypsafe decrypt -o $tmp/age-back small.txt.age"
wait_for "Passphrase:"
type_line "$pass"
wait_for "status=0"
shows "The same passphrase again:" && fail "decrypt asked for the passphrase twice"
cmp -s "$tmp/age-back/small.txt" "$tmp/work/small.txt" || fail "the file came back different"
run "$krypsafe encrypt --force small.txt"
wait_for "Passphrase:"
type_line "$pass"
wait_for "The same passphrase again:"
type_line "another passphrase"
wait_for "status=2"
shows "krypsafe: the two passphrases typed differ: nothing done" || fail "no line saying the passphrases differ"
"$krypsafe" decrypt --stdout --key-file "$tmp/pass" "$tmp/work/small.txt.age" 2>/dev/null | cmp -s - "$tmp/work/small.txt" ||
  fail "the file encrypted before was changed"
echo ok

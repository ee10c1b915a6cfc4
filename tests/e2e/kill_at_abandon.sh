#!/usr/bin/env bash
# Nothing left behind, nothing lost, in a real terminal:
# 1. krf killed with SIGTERM while "Abandon operation?" waits in the middle of
#    encrypting a large file: the directory holds only the source (no
#    temporary, no partial output, no hidden file) and the terminal is given
#    back to the shell.
# 2. Y at "OK to erase" for an existing destination, then N at "File
#    Corrupted" while decrypting a file damaged in the middle: the old
#    destination file is still there with its old bytes, and nothing else is;
#    the same when krf is killed with SIGTERM at that question.
krf="$1"
. "$(dirname "$0")/forms_lib.sh"

# The process id of krf, the child of the pane's shell.
krf_pid() { pgrep -P "$(pane '#{pane_pid}')"; }

# ---- 1. SIGTERM at the abandon question.
# Large enough that DES+CBC runs for several seconds even on a fast machine
# (a key pressed as soon as the progress shows is seen long before the end).
head -c $((192 * 1024 * 1024)) /dev/urandom > "$tmp/work/large.bin"
sum=$(cksum < "$tmp/work/large.bin")

start_krf
key e "Select the file to encrypt from a directory listing using a color bar."
key Down "Type the file's name.  No need for a directory, you know the file's name."
key Enter "Encrypt Single File Setup"
wait_cursor $ENC_KEY_ROW
text "KillKey99"
at Down $ENC_SOURCE_ROW
at C-Home $ENC_SOURCE_ROW 8
text large.bin
at Down $ENC_DEST_ROW
at Down $ENC_LEVEL_ROW $ENC_WIPE_COLUMN
at Enter $ENC_LEVEL_ROW $ENC_LEVEL_COLUMN
text 3
send_key F10
wait_for "Encrypting File"
wait_for "On block:"
send_key x
wait_for "Abandon operation?"
wait_for "OK to abandon encryption/decryption"
pid=$(krf_pid)
[ -n "$pid" ] || fail "no krf process under the pane's shell"
kill -TERM "$pid"
wait_for_re 'krf-status=[0-9]'
# Ended by the signal, as an unhandled SIGTERM would end it.
shows "krf-status=143" || fail "krf did not end by SIGTERM"
kill -0 "$pid" 2>/dev/null && fail "krf is still running after SIGTERM"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the terminal was left on the program's screen"
only_files "$tmp/work" large.bin
[ "$(cksum < "$tmp/work/large.bin")" = "$sum" ] || fail "the source changed"
# The shell has the terminal back as it was: it echoes and reads whole lines.
tm send-keys -t t "echo back-\$((40 + 2))" Enter
wait_for "back-42"
wait_for 'sh$ echo back-$((40 + 2))'
rm "$tmp/work/large.bin"

# ---- 2. Y at "OK to erase", then N at "File Corrupted".
head -c 3000000 /dev/urandom > "$tmp/work/plain.txt"
tm send-keys -t t "clear; KRF_DRIVES='C=$tmp/work;D=$tmp/out' $krf; echo \"krf-status=\$?\"" Enter
wait_for "Secure file protection using multiple encryption methods."
key x "On-Line manual.  Use F1 in specific areas for more information."
encrypt_typed "Damaged42" plain.txt 1
[ -f "$tmp/work/PLAIN.~00" ] || fail "no PLAIN.~00 after encrypting"
# Damage a chunk in the middle of the encrypted body.
size=$(stat -c %s "$tmp/work/PLAIN.~00")
printf 'DAMAGEDDAMAGED' | dd of="$tmp/work/PLAIN.~00" bs=1 seek=$((size / 2)) conv=notrunc status=none
# The real name the file keeps matches only itself: the old file is plain.txt.
printf 'the old destination, kept until a new one is whole\n' > "$tmp/out/plain.txt"
cp "$tmp/out/plain.txt" "$tmp/old.copy"

decrypt_typed 'plain.~00' "Damaged42" 'd:\'
wait_for "Output file exists!"
wait_for "OK to erase D:\\PLAIN.TXT (Y/N)?"
send_key y
wait_for "File Corrupted"
wait_for "File is not the same as when it was"
send_key n
wait_gone "File Corrupted"
wait_for "Clear your default encryption/decryption key from the menu screens."
only_files "$tmp/out" plain.txt
cmp -s "$tmp/out/plain.txt" "$tmp/old.copy" || fail "the old destination file was changed"
only_files "$tmp/work" PLAIN.~00 plain.txt

# ---- 3. The same, but SIGTERM at "File Corrupted": the old file stays too.
decrypt_typed 'plain.~00' "Damaged42" 'd:\'
wait_for "OK to erase D:\\PLAIN.TXT (Y/N)?"
send_key y
wait_for "File Corrupted"
kill -TERM "$(krf_pid)"
wait_for "krf-status=143"
only_files "$tmp/out" plain.txt
cmp -s "$tmp/out/plain.txt" "$tmp/old.copy" || fail "the old destination file was changed by the killed run"
only_files "$tmp/work" PLAIN.~00 plain.txt
echo ok

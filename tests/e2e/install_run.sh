#!/usr/bin/env bash
# The installed programs: `cmake --install` into a temporary prefix, which
# is then moved (the programs must find their files from where they are,
# not from where they were installed); the installed krf started from
# another directory finds its help files in the prefix's share/krf and
# shows F1 help on the title screen and the menu; the installed postwrap
# encodes and decodes a file (exit status 1 is success); the installed
# krypsafe encrypts and decrypts one; every library the programs load is
# found.  The licence and the changelog are installed too.
cmake_command="$1"
build="$2"
. "$(dirname "$0")/krf_lib.sh"

# The machine may be loaded: every wait allows a minute.
wait_for() {
  for _ in $(seq 1 600); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed '$1'"
}

# Install, then move the prefix.
"$cmake_command" --install "$build" --prefix "$tmp/staged" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
mv "$tmp/staged" "$tmp/prefix"
prefix="$tmp/prefix"
while read -r f; do
  case "$f" in '' | '#'*) continue ;; esac
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done <"$(dirname "$0")/../package/installed_files.txt"
[ -x "$prefix/bin/krf" ] && [ -x "$prefix/bin/postwrap" ] && [ -x "$prefix/bin/krypsafe" ] ||
  fail "the installed programs are not executable"
for f in KRF_HM.TXT KRF_HM.INX; do
  [ -e "$prefix/bin/$f" ] && fail "$f installed in bin/ beside the program"
done
for p in krf postwrap krypsafe; do
  ldd "$prefix/bin/$p" | grep -q 'not found' && fail "$p needs a library that is not there: $(ldd "$prefix/bin/$p")"
done
# The installed manual pages are readable pages.
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$prefix/share/man/man1/postwrap.1.gz" 2>/dev/null | tr -s " " | grep -q "1 means success" ||
    fail "the installed postwrap page does not read"
  MANWIDTH=80 man -l "$prefix/share/man/man1/krypsafe.1.gz" 2>/dev/null | grep -q "krypsafe decrypt --stdout" ||
    fail "the installed krypsafe page does not read"
fi

# krf from an empty directory: no help files here, none beside the program.
mkdir "$tmp/work"
start_shell
tm send-keys -t t "$prefix/bin/krf; echo \"krf-status=\$?\"" Enter
wait_for "Secure file protection using multiple encryption methods."
key F1 "Help/Manual -- Use Home, End, PgUp, and PgDn to move around"
wait_for "Location 1 page 1 of 1."
wait_for "Welcome to Krypsafe"
screen_text | grep -qF "No help available" && fail "the title screen's help page was not found"
key Escape "Secure file protection using multiple encryption methods."
key x "On-Line manual.  Use F1 in specific areas for more information."
key F1 "Location 20 page 1 of 2."
wait_for "The main menu"
screen_text | grep -qF "No help available" && fail "the menu's help page was not found"
key PgDn "Location 21 page 2 of 2."
wait_for "The commands of the main menu"
key Escape "On-Line manual.  Use F1 in specific areas for more information."
key Escape "Exit Krypsafe and return to DOS."
tm send-keys -t t e
wait_for "krf-status=0"

# postwrap from another directory: encode, decode, the same bytes; 1 is
# success and 0 failure.
mkdir "$tmp/mail"
head -c 10000 /dev/urandom >"$tmp/mail/report.bin"
printf 'the end\n' >>"$tmp/mail/report.bin"
(cd "$tmp/mail" && "$prefix/bin/postwrap" E report.bin report.txt >"$tmp/encode.log")
status=$?
[ $status -eq 1 ] || { cat "$tmp/encode.log" >&2; fail "postwrap E exited $status, not 1 (success)"; }
[ "$(head -c 66 "$tmp/mail/report.txt" | tail -c 2 | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
  fail "the text's first line is not 64 characters and CR LF"
(cd "$tmp/mail" && "$prefix/bin/postwrap" D report.txt back.bin >"$tmp/decode.log")
status=$?
[ $status -eq 1 ] || { cat "$tmp/decode.log" >&2; fail "postwrap D exited $status, not 1 (success)"; }
cmp -s "$tmp/mail/report.bin" "$tmp/mail/back.bin" || fail "the decoded file differs from the original"
(cd "$tmp/mail" && "$prefix/bin/postwrap" E missing.bin other.txt >/dev/null)
status=$?
[ $status -eq 0 ] || fail "postwrap E on a missing file exited $status, not 0 (failure)"
[ -e "$tmp/mail/other.txt" ] && fail "a failed postwrap left its output"

# krypsafe from another directory: encrypt, decrypt elsewhere, the same bytes.
printf 'Install key 7\n' >"$tmp/key"
(cd "$tmp/mail" && "$prefix/bin/krypsafe" encrypt -l 3 -q --key-file "$tmp/key" report.bin) ||
  fail "the installed krypsafe could not encrypt"
(cd "$tmp/mail" && "$prefix/bin/krypsafe" decrypt -q --key-file "$tmp/key" -o "$tmp/back" REPORT.~00) ||
  fail "the installed krypsafe could not decrypt"
cmp -s "$tmp/mail/report.bin" "$tmp/back/report.bin" || fail "krypsafe gave back different bytes"
echo ok

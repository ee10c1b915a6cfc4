#!/usr/bin/env bash
# Every key of the program's table, sent with the bytes xterm, tmux and the
# Linux console send, must come back as its key code; the frames must show
# as box-drawing characters; the size rule must hold.
prog="$1"
. "$(dirname "$0")/screen_lib.sh"

start_session "exec env TERM=xterm-256color LANG=C.UTF-8 $prog"
wait_for "keys 0 last ----"

top=$(screen_text | sed -n 1p)
case "$top" in
  "╔"*"► Key Echo ◄"*"╗") ;;
  *) fail "top frame line reads '$top'" ;;
esac
row=$(screen_text | sed -n 9p)
[ "${row:20:1}" = "╔" ] || fail "the box's corner is not at row 8, column 20"

# hex bytes | key code
keys='
1b 4f 50|3B00
1b 4f 51|3C00
1b 4f 52|3D00
1b 4f 53|3E00
1b 5b 31 35 7e|3F00
1b 5b 31 37 7e|4000
1b 5b 31 38 7e|4100
1b 5b 31 39 7e|4200
1b 5b 32 30 7e|4300
1b 5b 32 31 7e|4400
1b 5b 5b 41|3B00
1b 5b 5b 45|3F00
1b 5b 31 3b 32 50|5400
1b 5b 31 3b 32 51|5500
1b 5b 31 3b 32 52|5600
1b 5b 31 3b 32 53|5700
1b 5b 31 35 3b 32 7e|5800
1b 5b 31 37 3b 32 7e|5900
1b 5b 31 38 3b 32 7e|5A00
1b 5b 31 39 3b 32 7e|5B00
1b 5b 32 30 3b 32 7e|5C00
1b 5b 32 31 3b 32 7e|5D00
1b 5b 31 3b 35 50|5E00
1b 5b 31 3b 35 51|5F00
1b 5b 31 3b 35 52|6000
1b 5b 31 3b 35 53|6100
1b 5b 31 35 3b 35 7e|6200
1b 5b 31 37 3b 35 7e|6300
1b 5b 31 38 3b 35 7e|6400
1b 5b 31 39 3b 35 7e|6500
1b 5b 32 30 3b 35 7e|6600
1b 5b 32 31 3b 35 7e|6700
1b 5b 31 3b 33 50|6800
1b 5b 31 3b 33 51|6900
1b 5b 31 3b 33 52|6A00
1b 5b 31 3b 33 53|6B00
1b 5b 31 35 3b 33 7e|6C00
1b 5b 31 37 3b 33 7e|6D00
1b 5b 31 38 3b 33 7e|6E00
1b 5b 31 39 3b 33 7e|6F00
1b 5b 32 30 3b 33 7e|7000
1b 5b 32 31 3b 33 7e|7100
1b 61|1E00
1b 71|1000
1b 6d|3200
1b 78|2D00
1b 7a|2C00
1b 31|7800
1b 39|8000
1b 30|8100
1b 3d|8300
1b 4f 41|4800
1b 5b 41|4800
1b 4f 42|5000
1b 5b 42|5000
1b 4f 44|4B00
1b 5b 44|4B00
1b 4f 43|4D00
1b 5b 43|4D00
1b 4f 48|4700
1b 5b 48|4700
1b 5b 31 7e|4700
1b 4f 46|4F00
1b 5b 46|4F00
1b 5b 34 7e|4F00
1b 5b 35 7e|4900
1b 5b 36 7e|5100
1b 5b 32 7e|5200
1b 5b 33 7e|5300
1b 5b 31 3b 35 48|7700
1b 5b 31 3b 35 46|7500
04|0004
0b|000B
0f|000F
11|0011
18|0018
03|0003
13|0013
1a|001A
14|0014
15|0015
1b|001B
0d|000D
09|0009
7f|0008
08|0008
1b 5b 5a|0F00
c3 a9|0082
1b 5b 39 39 7e 61|0061
1b 5b 3c 30 3b 35 3b 35 4d 1b 5b 3c 30 3b 35 3b 35 6d|000D
1b 5b 3c 32 3b 35 3b 35 4d 1b 5b 3c 32 3b 35 3b 35 6d|001B
1b 5b 3c 36 34 3b 35 3b 35 4d|4800
'
# Keys go in groups of up to 12 (one tmux command each); a lone Esc ends
# its group, since only the pause after it tells it from Alt+key.  Mouse
# reports go alone: the mouse is polled before the keyboard, so a click sent
# together with keys may come first.
n=0
group_hex=()
group_codes=()
flush_group() {
  [ ${#group_hex[@]} -gt 0 ] || return 0
  local cmd=() first=1
  for h in "${group_hex[@]}"; do
    [ $first = 1 ] || cmd+=(';')
    # shellcheck disable=SC2206
    cmd+=(send-keys -t t -H $h)
    first=0
  done
  tm "${cmd[@]}"
  n=$((n + ${#group_hex[@]}))
  wait_for "keys $n last "
  local got want
  got=$(screen_text | grep -o " hist[ 0-9A-F]*" | awk -v k=${#group_hex[@]} '{ s = ""; for (i = NF - k + 1; i <= NF; i++) s = s " " $i; print s }')
  want=" ${group_codes[*]}"
  [ "$got" = "$want" ] || fail "keys ${group_hex[*]}: got$got, expected$want"
  group_hex=()
  group_codes=()
}
while IFS='|' read -r hex code; do
  [ -n "$hex" ] || continue
  case "$hex" in "1b 5b 3c"*) flush_group ;; esac
  group_hex+=("$hex")
  group_codes+=("$code")
  case "$hex" in 1b | "1b 5b 3c"*) flush_group ;; esac
  [ ${#group_hex[@]} -ge 12 ] && flush_group
done <<<"$keys"
flush_group

# Smaller than 80x25: a notice and nothing else; keys typed meanwhile are
# dropped, not kept to act unseen later; back: the screen.
tm resize-window -t t -x 60 -y 20
wait_for "needs a window of at least 80x25"
wait_for "is 60x20)."   # the whole notice, wrapped to the narrow window
wait_for "Keys typed until then are ignored."
screen_text | grep -q "╔" && fail "frame characters shown on a terminal that is too small"
for k in 20 64 74 1b5b42; do tm send-keys -t t -H $(sed 's/../& /g' <<<"$k"); sleep 0.1; done
# Another small size: once the notice shows it, the keys sent before are read.
tm resize-window -t t -x 61 -y 20
wait_for "is 61x20)."
tm resize-window -t t -x 100 -y 30
wait_for "► Key Echo ◄"
row=$(screen_text | sed -n 3p)   # (30 - 25) / 2 = 2 rows down, 10 columns in
[ "${row:10:1}" = "╔" ] || fail "the larger terminal does not centre the screen: '$row'"
tm resize-window -t t -x 80 -y 25
tm send-keys -t t -H 7a
n=$((n + 1))
wait_for "last 007A"
screen_text | grep -qF "keys $n last 007A" || fail "keys typed at the notice were kept: $(screen_text | grep -o 'keys [0-9]* last ....')"

tm send-keys -t t -H 51
status=$(wait_dead)
[ "$status" = 0 ] || fail "exit status $status"
echo "ok: $n key sequences"

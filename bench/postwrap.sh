#!/usr/bin/env bash
# Times whole runs of `postwrap E` and `postwrap D` on one file against
# coreutils `base64` and `base64 -d` on the same file, in the same run.
#
#   bench/postwrap.sh [postwrap binary] [size in MiB] [runs] [directory]
#
# Defaults: build/postwrap/postwrap, 256 MiB of random bytes, 7 runs, in
# $TMPDIR (or /tmp).  Each round runs the four commands one after another on
# warm page cache; the medians over the rounds and the ratios base64 time /
# postwrap time are printed (above 1.00 means postwrap is faster).
#
# postwrap forces its output to the disk before giving it its name.  On
# tmpfs that costs nothing and plain base64 is the peer; on any other file
# system the like-for-like peer is base64 followed by `sync` of its output,
# and that is what is timed there.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/postwrap/postwrap}")
mib=${2:-256}
runs=${3:-7}
parent=${4:-${TMPDIR:-/tmp}}
[ -x "$bin" ] || { echo "no postwrap binary at $bin (build first)"; exit 2; }
command -v base64 >/dev/null || { echo "base64 (coreutils) not found"; exit 2; }
fstype=$(stat -f -c %T "$parent")
case "$fstype" in
  tmpfs | ramfs) sync_peer=0 ;;
  *) sync_peer=1 ;;
esac

work=$(mktemp -d "$parent/postwrap-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((mib * 1024 * 1024)) /dev/urandom > data.bin

now() { date +%s%N; }
# Runs a command with its output files removed first; prints milliseconds.
timed() {
  local t0 t1
  t0=$(now)
  "$@"
  t1=$(now)
  echo $(((t1 - t0) / 1000000))
}
# postwrap exits with 1 after success and 0 after a failure.
pw() {
  local rc=0
  "$bin" "$@" >/dev/null || rc=$?
  [ "$rc" -eq 1 ] || { echo "postwrap $* failed" >&2; exit 1; }
}
pw_enc() { rm -f data.txt; pw E data.bin data.txt; }
pw_dec() { rm -f back.bin; pw D data.txt back.bin; }
b64_enc() {
  rm -f data.b64
  base64 data.bin > data.b64
  [ "$sync_peer" = 0 ] || sync data.b64
}
b64_dec() {
  rm -f back64.bin
  base64 -d data.b64 > back64.bin
  [ "$sync_peer" = 0 ] || sync back64.bin
}
peer_e=base64 peer_d="base64 -d"
[ "$sync_peer" = 0 ] || { peer_e="base64+sync"; peer_d="base64 -d+sync"; }

# One untimed round warms the cache and checks both tools give the bytes back.
pw_enc; pw_dec; b64_enc; b64_dec
cmp -s data.bin back.bin || { echo "postwrap round trip differs"; exit 1; }
cmp -s data.bin back64.bin || { echo "base64 round trip differs"; exit 1; }

declare -a te td be bd
for ((i = 0; i < runs; i++)); do
  te+=("$(timed pw_enc)")
  be+=("$(timed b64_enc)")
  td+=("$(timed pw_dec)")
  bd+=("$(timed b64_dec)")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
me=$(median "${te[@]}"); mbe=$(median "${be[@]}")
md=$(median "${td[@]}"); mbd=$(median "${bd[@]}")
echo "file: $mib MiB of random bytes in $parent ($fstype), $runs runs, medians of whole-process wall time"
printf '  encode: postwrap E %6s ms   %-15s %6s ms   peer/postwrap %s\n' "$me" "$peer_e" "$mbe" "$(awk "BEGIN{printf \"%.2f\", $mbe/$me}")"
printf '  decode: postwrap D %6s ms   %-15s %6s ms   peer/postwrap %s\n' "$md" "$peer_d" "$mbd" "$(awk "BEGIN{printf \"%.2f\", $mbd/$md}")"
echo "  all runs (ms): E ${te[*]} | $peer_e ${be[*]} | D ${td[*]} | $peer_d ${bd[*]}"

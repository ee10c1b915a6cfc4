#!/usr/bin/env bash
# The statistics screen's counting (bench_stats: the same reading and
# counting code, without the screen) beside ent on the same file, in the
# same run, interleaved round by round; prints the medians, the memory of
# bench_stats for two lengths, and the ratio last.
#   bench/stats_ratios.sh [build-dir] [rounds] [MiB] [parent-dir]
# ent reports entropy, chi-square, mean, Monte Carlo pi and serial
# correlation: more than the statistics compute, so it is an upper peer, not
# a like-for-like one.  The file is read once before the rounds so that both
# read it from the page cache.
set -euo pipefail
dir=${1:-build}
rounds=${2:-3}
mib=${3:-512}
parent=${4:-${TMPDIR:-/tmp}}
bin="$dir/bench/bench_stats"
[ -x "$bin" ] || { echo "no $bin: build with -DKRF_BENCH=ON first (target bench_stats)" >&2; exit 1; }
command -v ent >/dev/null || { echo "ent is needed as the peer (apt-get install ent)" >&2; exit 1; }
work=$(mktemp -d "$parent/krf_stats_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/SRC.BIN"
head -c $((mib * 1024 * 1024 / 64)) /dev/urandom > "$work/SMALL.BIN"
cat "$work/SRC.BIN" > /dev/null
echo "file: $mib MiB in $work ($(stat -f -c %T "$work")), $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$bin" "$work" "$rounds" "$mib" <<'PY'
import os, statistics, subprocess, sys, time

bin, work, rounds, mib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
src, size = os.path.join(work, "SRC.BIN"), mib * 1024 * 1024
wall = {"bench_stats": [], "ent": []}
rss = {}

for r in range(rounds):
    out = subprocess.run([bin, work, "SRC.BIN"], check=True, capture_output=True, text=True).stdout.split()
    wall["bench_stats"].append(float(out[0]))
    rss[mib] = int(out[2])
    t = time.perf_counter()
    subprocess.run(["ent", src], check=True, stdout=subprocess.DEVNULL)
    wall["ent"].append(time.perf_counter() - t)

small = subprocess.run([bin, work, "SMALL.BIN"], check=True, capture_output=True, text=True).stdout.split()
rss[mib / 64] = int(small[2])

med = {k: statistics.median(v) for k, v in wall.items()}
print(f"{'median over rounds':20} {'seconds':>8} {'MB/s':>8}   all rounds")
for k, v in med.items():
    print(f"{k:20} {v:8.3f} {size / v / 1e6:8.1f}   {' '.join(f'{x:.3f}' for x in wall[k])}")
print("bench_stats peak memory: " + ", ".join(f"{m:g} MiB file {kib} KiB" for m, kib in sorted(rss.items())))
print(f"ratio: bench_stats is {med['ent'] / med['bench_stats']:.2f} x ent's speed")
PY

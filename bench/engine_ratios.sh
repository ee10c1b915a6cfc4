#!/usr/bin/env bash
# Whole-file runs of the engine (bench_engine) beside cp and openssl's
# single DES on the same file, in the same run, interleaved round by round;
# prints the medians and the ratios.  The progress display's cost is timed
# in pairs, with and without it back to back (which goes first alternates),
# five pairs a round: the median of the pairs' differences.  Each pair's
# output is then decrypted: decrypt beside encrypt is the median of the
# decryption's time over its pair's encryption with the display.  Last, one run
# each way at levels 0 and 1 shows how the two threads spent the body.
#   bench/engine_ratios.sh [build-dir] [rounds] [MiB] [parent-dir]
# The engine forces its output to the disk before giving it its name, so on
# a disk-backed directory "cp+fsync" is the like-for-like peer; on tmpfs
# (/dev/shm) the flush costs nothing and plain cp is.
set -euo pipefail
dir=${1:-build}
rounds=${2:-5}
mib=${3:-512}
parent=${4:-${TMPDIR:-/tmp}}
bin="$dir/bench/bench_engine"
[ -x "$bin" ] || { echo "no $bin: build with -DKRF_BENCH=ON first" >&2; exit 1; }
command -v openssl >/dev/null || { echo "openssl is needed as the peer" >&2; exit 1; }
work=$(mktemp -d "$parent/krf_engine_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/SRC.BIN"
echo "file: $mib MiB in $work ($(stat -f -c %T "$work")), $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$bin" "$work" "$rounds" "$mib" <<'PY'
import os, statistics, subprocess, sys, time

bin, work, rounds, mib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
src, size = os.path.join(work, "SRC.BIN"), mib * 1024 * 1024
wall, cpu = {}, {}

def note(name, w, c=None):
    wall.setdefault(name, []).append(w)
    if c is not None:
        cpu.setdefault(name, []).append(c)

def shell(name, cmd, out):
    t = time.perf_counter()
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL)
    note(name, time.perf_counter() - t)
    os.remove(out)

def engine(name, mode, level, *extra):
    r = subprocess.run([bin, work, "SRC.BIN", mode, str(level), *extra], check=True, capture_output=True, text=True)
    w, c = map(float, r.stdout.split())
    note(name, w, c)
    return w, c, r.stderr

def drop(*names):
    for n in names:
        os.remove(os.path.join(work, *n.split("/")))  # no run pays for deleting the last one's output

pairs = 5  # a round, each level
display = {}  # level: [(wall on / wall off, CPU on / CPU off)] of back-to-back pairs
both_ways = {}  # level: [decrypt wall / encrypt wall] of each pair's decryption and its encryption shown
cp_out, ssl_out = os.path.join(work, "CP.BIN"), os.path.join(work, "SSL.BIN")
for r in range(rounds):
    shell("cp", f"cp '{src}' '{cp_out}'", cp_out)
    shell("cp+fsync", f"cp '{src}' '{cp_out}' && sync '{cp_out}'", cp_out)
    shell("openssl des-ecb", f"openssl enc -des-ecb -provider legacy -provider default "
          f"-K 0123456789abcdef -in '{src}' -out '{ssl_out}'", ssl_out)
    for level in range(4):
        for pair in range(pairs):
            runs = {}
            order = (True, False) if (r + pair) % 2 == 0 else (False, True)
            for i, shown in enumerate(order):
                if shown:
                    runs[shown] = engine(f"encrypt L{level}", "E", level)
                else:
                    runs[shown] = engine(f"encrypt L{level} no display", "E", level, "--no-progress")
                if i == 0:
                    drop("OUT.~00")  # the second is decrypted
            display.setdefault(level, []).append((runs[True][0] / runs[False][0], runs[True][1] / runs[False][1]))
            d = engine(f"decrypt L{level}", "D", level)
            both_ways.setdefault(level, []).append(d[0] / runs[True][0])
            drop("DEC/SRC.BIN", "OUT.~00")

med = {k: statistics.median(v) for k, v in wall.items()}
print(f"{'median over rounds':30} {'seconds':>8} {'MB/s':>8}  ratio")
for k, v in med.items():
    ratio = ""
    if k.startswith("encrypt L0") or k.startswith("decrypt L0"):
        ratio = f"{med['cp'] / v:5.2f} x cp speed, {med['cp+fsync'] / v:5.2f} x cp+fsync"
    elif k.startswith(("encrypt", "decrypt")):
        ratio = f"{med['openssl des-ecb'] / v:5.2f} x openssl des-ecb speed"
    print(f"{k:30} {v:8.3f} {size / v / 1e6:8.1f}  {ratio}")
print(f"progress display, on vs off (median of {len(display[0])} back-to-back pairs, wall / CPU):")
for level in range(4):
    cw = (statistics.median(p[0] for p in display[level]) - 1) * 100
    cc = (statistics.median(p[1] for p in display[level]) - 1) * 100
    print(f"  level {level}: wall {cw:+6.2f} %   CPU {cc:+6.2f} %")
print(f"decrypt beside encrypt (median of {len(both_ways[0])} back-to-back pairs, wall time):")
for level in range(4):
    print(f"  level {level}: decrypt / encrypt {statistics.median(both_ways[level]):.3f}")
print("where the body's time goes, one run each (bench_engine --times):")
for level in (0, 1):
    for mode in "ED":
        w, c, times = engine(f"times {mode}{level}", mode, level, "--times")
        print(f"  {'encrypt' if mode == 'E' else 'decrypt'} L{level}: {w:.3f} s wall, {c:.3f} s CPU")
        for line in times.splitlines():
            print(f"    {line}")
        if mode == "D":
            drop("DEC/SRC.BIN", "OUT.~00")
PY

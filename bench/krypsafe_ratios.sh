#!/usr/bin/env bash
# krypsafe beside krf's own engine on the same file: encrypt and decrypt of
# one file at level 3 (DES+CBC), krypsafe as a whole process and the
# engine's benchmark driver (bench_engine, the engine on the headless
# screen) as a whole process, in the same run, interleaved round by round
# (which of the two goes first alternates); prints the medians and the
# ratios of engine time to krypsafe time (1.00: as fast as krf's engine).
#   bench/krypsafe_ratios.sh [build-dir] [rounds] [MiB] [parent-dir]
set -euo pipefail
dir=${1:-build}
rounds=${2:-5}
mib=${3:-512}
parent=${4:-${TMPDIR:-/tmp}}
engine="$dir/bench/bench_engine"
krypsafe="$dir/cli/krypsafe"
[ -x "$engine" ] || { echo "no $engine: build with -DKRF_BENCH=ON first" >&2; exit 1; }
[ -x "$krypsafe" ] || { echo "no $krypsafe: build the krypsafe target first" >&2; exit 1; }
work=$(mktemp -d "$parent/krypsafe_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/SRC.BIN"
echo "file: $mib MiB in $work ($(stat -f -c %T "$work")), $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$engine" "$krypsafe" "$work" "$rounds" "$mib" <<'PY'
import os, shutil, statistics, subprocess, sys, time

engine, krypsafe, work, rounds, mib = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
size = mib * 1024 * 1024
key = os.path.join(work, "key")
with open(key, "w") as f:
    f.write("Benchmark key 1\n")  # bench_engine's key
times = {}

def timed(name, args):
    t = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times.setdefault(name, []).append(time.perf_counter() - t)

def engine_encrypt():
    timed("engine encrypt", [engine, work, "SRC.BIN", "E", "3"])

def engine_decrypt():
    timed("engine decrypt", [engine, work, "SRC.BIN", "D", "3"])
    os.remove(os.path.join(work, "DEC", "SRC.BIN"))
    os.remove(os.path.join(work, "OUT.~00"))

def krypsafe_encrypt():
    timed("krypsafe encrypt", [krypsafe, "encrypt", "-q", "-l", "3", "--key-file", key, "-o",
                               os.path.join(work, "K"), os.path.join(work, "SRC.BIN")])

def krypsafe_decrypt():
    timed("krypsafe decrypt", [krypsafe, "decrypt", "-q", "--key-file", key, "-o", os.path.join(work, "KDEC"),
                               os.path.join(work, "K", "SRC.~00")])
    shutil.rmtree(os.path.join(work, "K"))
    shutil.rmtree(os.path.join(work, "KDEC"))

for r in range(rounds):
    pairs = [(engine_encrypt, krypsafe_encrypt), (engine_decrypt, krypsafe_decrypt)]
    for first, second in pairs:
        if r % 2:
            first, second = second, first
        first()
        second()

med = {k: statistics.median(v) for k, v in times.items()}
print(f"{'median over rounds':20} {'seconds':>8} {'MB/s':>8}  {'min':>8} {'max':>8}")
for k in ("engine encrypt", "krypsafe encrypt", "engine decrypt", "krypsafe decrypt"):
    print(f"{k:20} {med[k]:8.3f} {size / med[k] / 1e6:8.1f}  {min(times[k]):8.3f} {max(times[k]):8.3f}")
for what in ("encrypt", "decrypt"):
    print(f"ratio krypsafe_vs_engine_{what} {med['engine ' + what] / med['krypsafe ' + what]:.3f} (goal >= 0.95)")
PY

#!/usr/bin/env bash
# One wipe (bench_wipe: one pass, three patterns, each forced to the disk)
# beside `shred -n 3` (three passes, each synced) on a copy of the same file,
# in the same run, interleaved round by round; prints the medians as bytes
# written per second and the ratio last.  For scale, a third row writes the
# copy three times over with dd (zeros, 1 MiB blocks, each time synced): the
# plain cost of the bytes on this disk.
#   bench/wipe_ratios.sh [build-dir] [rounds] [MiB] [parent-dir]
# The parent directory must be disk-backed: on tmpfs the flushes cost nothing
# and the comparison says little (the script refuses tmpfs).
set -euo pipefail
dir=${1:-build}
rounds=${2:-3}
mib=${3:-1024}
parent=${4:-/var/tmp}
bin="$dir/bench/bench_wipe"
[ -x "$bin" ] || { echo "no $bin: build with -DKRF_BENCH=ON first" >&2; exit 1; }
command -v shred >/dev/null || { echo "shred is needed as the peer" >&2; exit 1; }
fstype=$(stat -f -c %T "$parent")
case "$fstype" in
  tmpfs|ramfs) echo "$parent is $fstype: give a disk-backed directory" >&2; exit 1 ;;
esac
work=$(mktemp -d "$parent/krf_wipe_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/SRC.BIN"
sync "$work/SRC.BIN"
echo "file: $mib MiB in $work ($fstype), $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$bin" "$work" "$rounds" "$mib" <<'PY'
import os, shutil, statistics, subprocess, sys, time

bin, work, rounds, mib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
src, size = os.path.join(work, "SRC.BIN"), mib * 1024 * 1024
written = 3 * size  # three patterns, or three passes
times = {"krf wipe (1 pass)": [], "shred -n 3": [], "dd zeros x3, synced": []}

def fresh_copy(name):
    path = os.path.join(work, name)
    shutil.copyfile(src, path)
    subprocess.run(["sync", path], check=True)  # the copy's own writes are not timed
    return path

def krf():
    fresh_copy("WIPE.BIN")
    r = subprocess.run([bin, work, "WIPE.BIN", "1"], check=True, capture_output=True, text=True)
    times["krf wipe (1 pass)"].append(float(r.stdout))
    assert not os.path.exists(os.path.join(work, "WIPE.BIN"))

def shred():
    path = fresh_copy("SHRED.BIN")
    t = time.perf_counter()
    subprocess.run(["shred", "-n", "3", path], check=True)
    times["shred -n 3"].append(time.perf_counter() - t)
    os.remove(path)

def dd():
    path = fresh_copy("DD.BIN")
    t = time.perf_counter()
    for _ in range(3):
        subprocess.run(["dd", "if=/dev/zero", f"of={path}", "bs=1M", f"count={mib}", "conv=notrunc,fsync"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times["dd zeros x3, synced"].append(time.perf_counter() - t)
    os.remove(path)

for r in range(rounds):
    for run in ((krf, shred, dd) if r % 2 == 0 else (dd, shred, krf)):
        run()

med = {k: statistics.median(v) for k, v in times.items()}
print(f"{'median over rounds':22} {'seconds':>8} {'MB/s written':>13}")
for k, v in med.items():
    print(f"{k:22} {v:8.3f} {written / v / 1e6:13.1f}")
print(f"krf wipe speed / dd speed = {med['dd zeros x3, synced'] / med['krf wipe (1 pass)']:.2f}")
print(f"ratio: krf wipe speed / shred speed = {med['shred -n 3'] / med['krf wipe (1 pass)']:.2f}")
PY

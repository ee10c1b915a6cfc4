#!/usr/bin/env bash
# Runs every whole-run benchmark in one go and ends with one line per speed
# goal: `ratio NAME VALUE (goal G)`.
#
#   bench/ratios.sh [build-dir]
#
# The block cipher against OpenSSL's DES (crypto_ratios.sh); whole files
# through the engine beside cp and openssl (engine_ratios.sh), statistics
# beside ent (stats_ratios.sh), postwrap beside base64 (postwrap.sh) and the
# age format beside the age tool and cp (age_ratios.sh), all on tmpfs;
# postwrap beside base64 followed by sync, and the wipe beside dd and shred
# (wipe_ratios.sh), on a disk-backed directory; the engine's peak
# memory for a small and a 4 GiB file.  Each script prints its own medians
# and ratios as it goes.
#
# Environment: KRF_BENCH_MIB (file size, default 512), KRF_BENCH_ROUNDS
# (rounds or repetitions, default 3), KRF_BENCH_TMPFS (a tmpfs directory;
# default the first tmpfs of /dev/shm, /run/shm, $XDG_RUNTIME_DIR),
# KRF_BENCH_DISK (a disk-backed directory, default /var/tmp).  Takes about
# ten minutes; build with -DKRF_BENCH=ON (the default) first.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath "${1:-build}")
mib=${KRF_BENCH_MIB:-512}
rounds=${KRF_BENCH_ROUNDS:-3}
disk=${KRF_BENCH_DISK:-/var/tmp}

is_tmpfs() { [ -d "$1" ] && [ -w "$1" ] && case "$(stat -f -c %T "$1")" in tmpfs | ramfs) true ;; *) false ;; esac; }
tmpfs=${KRF_BENCH_TMPFS:-}
if [ -z "$tmpfs" ]; then
  for d in /dev/shm /run/shm "${XDG_RUNTIME_DIR:-}"; do
    if [ -n "$d" ] && is_tmpfs "$d"; then tmpfs=$d; break; fi
  done
fi
[ -n "$tmpfs" ] && is_tmpfs "$tmpfs" || { echo "no writable tmpfs directory: set KRF_BENCH_TMPFS" >&2; exit 1; }
! is_tmpfs "$disk" || { echo "$disk is tmpfs: set KRF_BENCH_DISK to a disk-backed directory" >&2; exit 1; }
for b in bench/bench_crypto bench/bench_engine bench/bench_stats bench/bench_wipe postwrap/postwrap; do
  [ -x "$dir/$b" ] || { echo "no $dir/$b: build first (cmake --build $dir)" >&2; exit 1; }
done

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
step() {
  local name=$1
  shift
  echo
  echo "== $name: $*"
  "$@" | tee "$logs/$name.txt"
}

echo "bench/ratios.sh: $(date -u '+%Y-%m-%d %H:%M UTC'), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"
echo "  $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg); tmpfs $tmpfs, disk $disk ($(stat -f -c %T "$disk"))"

step crypto bench/crypto_ratios.sh "$dir" "$((rounds < 3 ? 3 : rounds))"  # medians need 3 or more
step engine bench/engine_ratios.sh "$dir" "$rounds" "$mib" "$tmpfs"
step stats bench/stats_ratios.sh "$dir" "$rounds" "$mib" "$tmpfs"
step postwrap_tmpfs bench/postwrap.sh "$dir/postwrap/postwrap" "$((mib / 2))" 7 "$tmpfs"
step postwrap_disk bench/postwrap.sh "$dir/postwrap/postwrap" "$((mib / 2))" 5 "$disk"
step wipe bench/wipe_ratios.sh "$dir" "$rounds" "$mib" "$disk"
step age bench/age_ratios.sh "$dir" "$rounds" "$mib" "$tmpfs"

# Peak memory of one encryption at level 1: a 64 MiB and a 4 GiB source
# (sparse, so it costs no space), the output on the disk-backed directory.
memory() {
  local work kib_small kib_big
  work=$(mktemp -d "$disk/krf_memory_bench.XXXXXX")
  truncate -s 64M "$work/SMALL.BIN"
  truncate -s 4G "$work/BIG.BIN"
  for f in SMALL BIG; do
    /usr/bin/time -f "%M" -o "$work/$f.kib" "$dir/bench/bench_engine" "$work" "$f.BIN" E 1 --no-progress >/dev/null
    rm -f "$work/OUT.~00"
  done
  kib_small=$(cat "$work/SMALL.kib")
  kib_big=$(cat "$work/BIG.kib")
  rm -rf "$work"
  echo "engine peak memory, encrypting at level 1: 64 MiB file $kib_small KiB, 4 GiB file $kib_big KiB"
}
step memory memory

echo
python3 - "$logs" <<'PY'
import os, re, sys

logs = sys.argv[1]
def text(name):
    return open(os.path.join(logs, name + ".txt")).read()

out = []
def ratio(name, value, goal):
    out.append(f"ratio {name} {value} (goal {goal})")

# DES core: the slowest of the DES levels, both directions, against the
# fastest form of OpenSSL's single DES.
rows = dict(re.findall(r"^(\S+)\s+([\d.]+)", text("crypto"), re.M))
peer = max(float(v) for k, v in rows.items() if k.startswith("openssl"))
des = min(float(rows[f"{d}_buffer/{lv}"]) for d in ("encipher", "decipher") for lv in (1, 3))
ratio("des_core_vs_openssl_DES_ecb", f"{des / peer:.2f}", ">= 12")

# Whole files: engine_ratios' median seconds per row.
eng = {}
for line in text("engine").splitlines():
    m = re.match(r"^(.{30}) +([\d.]+) +([\d.]+)", line)
    if m:
        eng[m.group(1).strip()] = float(m.group(2))
cp, ssl = eng["cp"], eng["openssl des-ecb"]
ratio("whole_file_L0_L2_vs_cp", f"{min(cp / eng[f'{d} L{lv}'] for d in ('encrypt', 'decrypt') for lv in (0, 2)):.2f}",
      ">= 0.8")
ratio("whole_file_L1_L3_vs_openssl", f"{min(ssl / eng[f'{d} L{lv}'] for d in ('encrypt', 'decrypt') for lv in (1, 3)):.2f}",
      ">= 12")
ratio("whole_file_L1_L3_vs_cp", f"{min(cp / eng[f'{d} L{lv}'] for d in ('encrypt', 'decrypt') for lv in (1, 3)):.2f}",
      ">= 0.35")
pairs = [float(x) for x in re.findall(r"level \d: decrypt / encrypt ([\d.]+)", text("engine"))]
worst = max(max(r, 1 / r) for r in pairs)
ratio("decrypt_beside_encrypt_worst", f"{worst:.2f}", "<= 1.10")
costs = [float(x) for x in re.findall(r"level \d: wall\s+([-+\d.]+) %", text("engine"))]
ratio("progress_display_cost_percent", f"{max(costs):+.2f}", "< 2")

def postwrap(name):
    e = re.search(r"encode: .* peer/postwrap ([\d.]+)", text(name)).group(1)
    d = re.search(r"decode: .* peer/postwrap ([\d.]+)", text(name)).group(1)
    return e, d
e, d = postwrap("postwrap_tmpfs")
ratio("postwrap_E_vs_base64_tmpfs", e, ">= 2")
ratio("postwrap_D_vs_base64_d_tmpfs", d, ">= 2")
e, d = postwrap("postwrap_disk")
ratio("postwrap_E_vs_base64_sync_disk", e, ">= 1.5")
ratio("postwrap_D_vs_base64_d_sync_disk", d, ">= 1.5")

ratio("stats_vs_ent", re.search(r"bench_stats is ([\d.]+) x ent", text("stats")).group(1), "keep, 17")
ratio("wipe_vs_dd", re.search(r"krf wipe speed / dd speed = ([\d.]+)", text("wipe")).group(1), "keep, 0.95")
small, big = map(int, re.search(r"64 MiB file (\d+) KiB, 4 GiB file (\d+) KiB", text("memory")).groups())
ratio("engine_peak_memory_4GiB_MiB", f"{big / 1024:.1f}", f"flat: {small / 1024:.1f} for 64 MiB, 13 before")
out += re.findall(r"^ratio age_.*$", text("age"), re.M)
print("\n".join(out))
PY

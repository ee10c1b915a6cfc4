#!/usr/bin/env bash
# The age format beside the age tool on the same file: encrypting to an
# X25519 recipient and decrypting with its identity, krypsafe and `age` as
# whole processes in the same run, interleaved round by round (which goes
# first alternates), and cp of the same file; a passphrase at the usual
# work factor (18): each program decrypts the same file of an empty payload
# as a whole process, the time being scrypt's; krypsafe's peak memory for a
# small and a large file, and with a passphrase (scrypt's own).  Prints the
# medians and the lines
#   ratio age_x25519_encrypt_vs_age ...   (age's time / krypsafe's: 2.00 is twice as fast)
#   bench/age_ratios.sh [build-dir] [rounds] [MiB] [parent-dir]
# parent-dir: where the files go; by default the first tmpfs of /dev/shm,
# /run/shm and $XDG_RUNTIME_DIR.
set -euo pipefail
dir=${1:-build}
rounds=${2:-5}
mib=${3:-512}
parent=${4:-}
if [ -z "$parent" ]; then
  for d in /dev/shm /run/shm "${XDG_RUNTIME_DIR:-}"; do
    if [ -n "$d" ] && [ -d "$d" ] && [ -w "$d" ] && [ "$(stat -f -c %T "$d")" = tmpfs ]; then parent=$d; break; fi
  done
  [ -n "$parent" ] || { echo "no writable tmpfs directory: give one as the fourth argument" >&2; exit 1; }
fi
krypsafe="$dir/cli/krypsafe"
[ -x "$krypsafe" ] || { echo "no $krypsafe: build the krypsafe target first" >&2; exit 1; }
command -v age >/dev/null && command -v age-keygen >/dev/null || { echo "age is not installed (scripts/deps.sh)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is not installed (scripts/deps.sh)" >&2; exit 1; }
work=$(mktemp -d "$parent/age_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/data.bin"
echo "file: $mib MiB in $work ($(stat -f -c %T "$work")), $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$krypsafe" "$work" "$rounds" "$mib" <<'PY'
import os, statistics, subprocess, sys, time

krypsafe, work, rounds, mib = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
size = mib * 1024 * 1024
p = lambda *n: os.path.join(work, *n)
ident = p("id.txt")
subprocess.run(["age-keygen", "-o", ident], check=True, stderr=subprocess.DEVNULL)
recipient = subprocess.run(["age-keygen", "-y", ident], check=True, capture_output=True, text=True).stdout.strip()
times = {}

def timed(name, args, out=None):
    t = time.perf_counter()
    with open(out, "wb") if out else open(os.devnull, "wb") as o:
        subprocess.run(args, check=True, stdout=o, stderr=subprocess.DEVNULL)
    times.setdefault(name, []).append(time.perf_counter() - t)

def k_enc(): timed("krypsafe encrypt", [krypsafe, "encrypt", "--stdout", "--to", recipient, p("data.bin")], p("k.age"))
def a_enc(): timed("age encrypt", ["age", "-r", recipient, "-o", p("a.age"), p("data.bin")])
def k_dec(): timed("krypsafe decrypt", [krypsafe, "decrypt", "--stdout", "--identity", ident, p("a.age")], p("k.out"))
def a_dec(): timed("age decrypt", ["age", "-d", "-i", ident, "-o", p("a.out"), p("k.age")])
def cp(): timed("cp", ["cp", p("data.bin"), p("c.bin")])

for r in range(rounds):
    for first, second in ((k_enc, a_enc), (k_dec, a_dec)):
        if r % 2:
            first, second = second, first
        first()
        second()
    cp()
for f in ("k.out", "a.out"):
    subprocess.run(["cmp", p("data.bin"), p(f)], check=True)

def peak(args):
    # The peak resident size (KiB) of this one process, as GNU time reports
    # it: a child forked from this interpreter would count its size too.
    out = p("peak.kib")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out] + args, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        return int(f.read().split()[-1])
small = p("small.bin")
with open(small, "wb") as f:
    f.write(os.urandom(1 << 20))
m_small = peak([krypsafe, "encrypt", "-q", "--to", recipient, "-o", p("m1"), small])
m_big = peak([krypsafe, "encrypt", "-q", "--to", recipient, "-o", p("m2"), p("data.bin")])

# A passphrase at work factor 18: both programs decrypt the same file of
# an empty payload (the time is scrypt's), each timed as a whole process;
# age reads passphrases only from a terminal, so it runs on a
# pseudo-terminal and is given the passphrase at its prompt.
pw = p("pass")
with open(pw, "w") as f:
    f.write("correct horse battery staple\n")
open(p("empty"), "wb").close()
subprocess.run([krypsafe, "encrypt", "-q", "--key-file", pw, p("empty")], check=True)
m_scrypt = peak([krypsafe, "decrypt", "--stdout", "--key-file", pw, p("empty.age")])
def k_scrypt(): timed("krypsafe scrypt 18", [krypsafe, "decrypt", "--stdout", "--key-file", pw, p("empty.age")])
import pty, select
def age_scrypt():
    t = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("age", ["age", "-d", "-o", os.devnull, p("empty.age")])
    buf, sent = b"", False
    while True:
        r, _, _ = select.select([fd], [], [], 30)
        if not r:
            break
        try:
            chunk = os.read(fd, 1024)
        except OSError:
            break
        if not chunk:
            break
        buf += chunk
        if not sent and b"assphrase" in buf:
            os.write(fd, b"correct horse battery staple\n")
            sent = True
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("age failed to decrypt the passphrase file")
    times.setdefault("age scrypt 18", []).append(time.perf_counter() - t)
for r in range(rounds):
    for f in ((k_scrypt, age_scrypt) if r % 2 == 0 else (age_scrypt, k_scrypt)):
        f()

med = {k: statistics.median(v) for k, v in times.items()}
print(f"{'median over rounds':20} {'seconds':>8} {'MB/s':>8}  {'min':>8} {'max':>8}")
for k in ("cp", "krypsafe encrypt", "age encrypt", "krypsafe decrypt", "age decrypt", "krypsafe scrypt 18", "age scrypt 18"):
    rate = size / med[k] / 1e6 if "scrypt" not in k else 0
    print(f"{k:20} {med[k]:8.3f} {rate:8.1f}  {min(times[k]):8.3f} {max(times[k]):8.3f}")
print(f"krypsafe peak memory, X25519: 1 MiB file {m_small} KiB, {mib} MiB file {m_big} KiB; "
      f"passphrase (scrypt 18): {m_scrypt} KiB")
print(f"ratio age_x25519_encrypt_vs_age {med['age encrypt'] / med['krypsafe encrypt']:.2f} (goal >= 2)")
print(f"ratio age_x25519_decrypt_vs_age {med['age decrypt'] / med['krypsafe decrypt']:.2f} (goal >= 2)")
print(f"ratio age_x25519_encrypt_vs_cp {med['cp'] / med['krypsafe encrypt']:.2f} (goal >= 0.8)")
print(f"ratio age_x25519_decrypt_vs_cp {med['cp'] / med['krypsafe decrypt']:.2f} (goal >= 0.8)")
print(f"ratio age_scrypt18_time_vs_age {med['krypsafe scrypt 18'] / med['age scrypt 18']:.2f} (goal <= 1.2)")
PY

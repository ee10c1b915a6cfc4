#!/usr/bin/env bash
# Runs bench_crypto with repetitions and prints the median MB/s of each
# level transform and of OpenSSL's single DES, with our/OpenSSL ratios.
# The repetitions of all the benchmarks run in a random interleaved order, so
# that a spell of a busy neighbour on a shared machine falls on both sides.
#   bench/crypto_ratios.sh [build-dir] [repetitions]
set -euo pipefail
dir=${1:-build}
reps=${2:-5}
bin="$dir/bench/bench_crypto"
[ -x "$bin" ] || { echo "no $bin: build with -DKRF_BENCH=ON first" >&2; exit 1; }
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bin" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
       --benchmark_report_aggregates_only=true \
       --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median" and "bytes_per_second" in b:
        rows[b["run_name"]] = b["bytes_per_second"] / 1e6
peers = {k: v for k, v in rows.items() if k.startswith("openssl")}
best = max(peers.values()) if peers else None
print("%-28s %10s %s" % ("median over runs", "MB/s", "  ratio to OpenSSL DES (fastest form)"))
for name, mbs in sorted(rows.items(), key=lambda r: (r[0] in peers, r[0])):
    ratio = "" if best is None or name in peers else "%8.2f" % (mbs / best)
    print("%-28s %10.1f %s" % (name, mbs, ratio))
PY

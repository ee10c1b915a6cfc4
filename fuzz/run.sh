#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (with AddressSanitizer and
# UBSan) in build-fuzz/ and runs every target in turn with its seed corpus for
# SECONDS each (default 60), then prints the executions of each target and
# per second.
#
# Inputs that crash a target or hang it (more than 10 s) are copied into
# that target's corpus directory as crash-*/timeout-*/oom-* files, so the
# seed replay in ctest keeps running them from then on.  A run that crashed
# goes on with the rest of its time.  New inputs
# that only add coverage are not kept (set KRF_FUZZ_KEEP=1 to merge them into
# the corpus).  Exit status: 1 when any target crashed or hung.
#
#   fuzz/run.sh [SECONDS] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
case "$seconds" in '' | *[!0-9]*) echo "usage: fuzz/run.sh [SECONDS] [target...]" >&2; exit 2 ;; esac

# target | corpus directory under fuzz/corpus
all_targets=(
  "fuzz_crypto_decrypt|crypto_decrypt"
  "fuzz_header_extension|header_extension"
  "fuzz_header_extension_memory|header_extension_memory"
  "fuzz_postwrap_decode|postwrap"
  "fuzz_postwrap_text|postwrap_text"
  "fuzz_postwrap_header|postwrap_header"
  "fuzz_dospath|dospath"
  "fuzz_config|config"
  "fuzz_help|help"
  "fuzz_help_viewer|help_viewer"
  "fuzz_macros|macros"
  "fuzz_age_header|age_header"
  "fuzz_age_armor|age_armor"
  "fuzz_age_payload|age_payload"
)
targets=()
for t in "${all_targets[@]}"; do
  if [ $# -eq 0 ]; then targets+=("$t"); continue; fi
  for want in "$@"; do [ "${t%%|*}" = "$want" ] && targets+=("$t"); done
done
[ ${#targets[@]} -gt 0 ] || { echo "no such target: $*" >&2; exit 2; }

build=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -DKRF_FUZZ=ON -DKRF_TESTS=OFF -DKRF_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
names=()
for t in "${targets[@]}"; do names+=("${t%%|*}"); done
cmake --build "$build" -j"${KRF_FUZZ_JOBS:-2}" --target "${names[@]}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

# The executed units of one libFuzzer run, from its log.
executions() {
  local n
  n=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$1" | tail -1)
  [ -n "$n" ] || n=$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]].*/\1/p' "$1" | tail -1)
  echo "${n:-0}"
}

failed=0
report=()
for t in "${targets[@]}"; do
  name="${t%%|*}"
  corpus="fuzz/corpus/${t#*|}"
  bin="$build/fuzz/$name"
  scratch="$work/$name/new" artifacts="$work/$name/artifacts" seeds="$work/$name/seeds"
  mkdir -p "$scratch" "$artifacts" "$seeds" "$corpus"
  # The seeds the runs start from: the corpus without its crash and hang
  # cases (the seed replay in ctest runs those).
  for f in "$corpus"/*; do
    case "$(basename "$f")" in crash-* | timeout-* | oom-* | leak-*) ;; *) [ -f "$f" ] && cp "$f" "$seeds/" ;; esac
  done
  total=0 runs=0 found=0
  start=$SECONDS
  end=$((SECONDS + seconds))
  # Runs until the time is used up; a run ends early only on a crash or hang.
  while [ "$SECONDS" -lt "$end" ]; do
    left=$((end - SECONDS))
    log="$work/$name/run$runs.log"
    runs=$((runs + 1))
    set +e
    "$bin" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$scratch" "$seeds" >"$log" 2>&1
    status=$?
    set -e
    total=$((total + $(executions "$log")))
    [ "$status" -eq 0 ] && break
    new=0
    for a in "$artifacts"/*; do
      [ -f "$a" ] || continue
      base=$(basename "$a")
      [ -e "$corpus/$base" ] || cp "$a" "$corpus/$base"
      echo "  $name: $corpus/$base kept as a regression case"
      rm -f "$a" "$scratch/${base#*-}"
      new=$((new + 1))
    done
    found=$((found + new))
    if [ "$new" -eq 0 ]; then
      echo "  $name: stopped with status $status and no artifact; log follows" >&2
      tail -20 "$log" >&2
      failed=1
      break
    fi
    tail -40 "$log" | grep -E "ERROR|SUMMARY|Test unit written" >&2 || true
  done
  elapsed=$((SECONDS - start))
  [ "$elapsed" -gt 0 ] || elapsed=1
  [ "$found" -eq 0 ] || failed=1
  if [ "${KRF_FUZZ_KEEP:-0}" = 1 ] && [ -n "$(ls -A "$scratch")" ]; then
    "$bin" -merge=1 "$corpus" "$scratch" >/dev/null 2>&1 || true
  fi
  line=$(printf '%-22s %12d executions %9d/s %3d crash/hang inputs  (%d s, %d run%s)' \
    "$name" "$total" $((total / elapsed)) "$found" "$elapsed" "$runs" "$([ "$runs" = 1 ] || echo s)")
  echo "$line"
  report+=("$line")
done

echo
echo "fuzz/run.sh $seconds:"
printf '%s\n' "${report[@]}"
exit "$failed"

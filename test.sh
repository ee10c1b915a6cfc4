#!/usr/bin/env bash
# Builds everything and runs every test (unit, screen, fuzz seeds, end to end).
# --sanitize builds and tests in build-asan/ with AddressSanitizer and UBSan.
# --tsan builds the file run's and the engine's tests in build-tsan/ with
# ThreadSanitizer and runs them with the worker-crew tests (the code that runs
# on two threads).
set -euo pipefail
cd "$(dirname "$0")"
dir=build
tests=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  scripts/deps.sh
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DKRF_SANITIZE=ON -DKRF_BENCH=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)"
elif [ "${1:-}" = "--tsan" ]; then
  dir=build-tsan
  scripts/deps.sh
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRF_TSAN=ON -DKRF_BENCH=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target test_engine test_filerun
  # A race report fails the test that shows it.
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
  tests=(-R '^(EngineTest|AgeLevelTest|FileJobTest|AgeJobTest|WithAndWithoutWorker/CrewTest)\.')
else
  scripts/build.sh
fi
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "${tests[@]}"

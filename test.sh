#!/usr/bin/env bash
# Builds everything and runs every test (unit, screen, fuzz seeds, end to end).
# --sanitize builds and tests in build-asan/ with AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
dir=build
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  scripts/deps.sh
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DKRF_SANITIZE=ON -DKRF_BENCH=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)"
else
  scripts/build.sh
fi
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"

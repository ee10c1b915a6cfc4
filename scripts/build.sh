#!/usr/bin/env bash
# Configures and builds the whole project in build/, tests and benchmarks
# included, after checking every package they need (scripts/deps.sh).  Extra
# arguments are passed to cmake --build (for example --target test_ui).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Configure every time (cheap): folders that gained a build file are picked up.
# A tree ./krf.sh made without the tests gets them here.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRF_TESTS=ON -DKRF_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" "$@"

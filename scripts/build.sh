#!/usr/bin/env bash
# Configures (once) and builds the project in build/.  Extra arguments are
# passed to cmake --build (for example --target krf).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Configure every time (cheap): folders that gained a build file are picked up.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" "$@"

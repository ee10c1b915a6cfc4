#!/usr/bin/env bash
# Configures (once) and builds the project in build/.  Extra arguments are
# passed to cmake --build (for example --target krf).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"$(nproc)" "$@"

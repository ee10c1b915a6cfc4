#!/usr/bin/env bash
# Builds krf and starts it in this terminal.  Arguments go to krf.
set -euo pipefail
cd "$(dirname "$0")"
echo "Building krf (the first build takes a few minutes) ..."
scripts/build.sh --target krf >/dev/null
exec build/shell/krf "$@"

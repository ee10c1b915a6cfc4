#!/usr/bin/env bash
# Builds krf and starts it in this terminal.  Arguments go to krf.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh >/dev/null
if [ -x build/shell/krf ]; then
  exec build/shell/krf "$@"
fi
echo "krf is not built yet; what the build holds so far:"
find build -maxdepth 3 -type f -perm -u+x \( -name 'krf*' -o -name 'postwrap' -o -name 'test_*' -o -name 'bench_*' \) | sort

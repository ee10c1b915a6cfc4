#!/usr/bin/env bash
# Builds krf in the repository's build/ and starts it in this terminal, in
# the directory you ran this from.  Arguments go to krf.
#
# Only what building and running krf needs is asked for (scripts/deps.sh
# run); every message of that check shows.  The build is quiet when it
# works; when it fails, its whole output shows and krf is not started.
set -euo pipefail
repo=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)  # the repository, also through a link to this script
build="$repo/build"

"$repo/scripts/deps.sh" run

# A build tree of its own is made without the tests and benchmarks, whose
# packages may be missing; one that ./test.sh made keeps its settings unless
# their packages have gone since.
options=()
if [ ! -f "$build/CMakeCache.txt" ] || ! "$repo/scripts/deps.sh" --check test; then
  options=(-DKRF_TESTS=OFF -DKRF_BENCH=OFF)
fi

mkdir -p "$build"
log="$build/krf-build.log"
# A build whose log cannot be written is a failed build: nothing is built and
# nothing is started.  (The status of a group whose redirection fails is not
# turned round by "!", so the log is tried on its own first and the build's
# status is taken as it is.)
if ! why=$( { : >>"$log"; } 2>&1 ); then
  echo "Cannot write the build log $log (${why##*: }): krf was not built and is not started." >&2
  exit 1
fi
echo "Building krf (the first build takes a few minutes) ..."
status=0
{ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" &&
  cmake --build "$build" -j"$(nproc)" --target krf; } >"$log" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  cat "$log" >&2 || true
  echo "The build of krf failed (the output above is kept in $log)." >&2
  exit 1
fi
exec "$build/shell/krf" "$@"

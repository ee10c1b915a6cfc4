#!/usr/bin/env bash
# ./krf.sh whose build log cannot be written: the build counts as failed, the
# reason shows, the status is 1 and no krf starts -- not even one an earlier
# build left in build/shell/.  A copy of krf.sh runs with stand-ins for
# scripts/deps.sh, cmake and krf; the log is a directory (which no user can
# write as a file), and, when the test does not run as root, also a file
# without write permission.
source_dir="$1"
set -u
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

repo="$tmp/repo"
mkdir -p "$repo/scripts" "$repo/build/shell" "$tmp/bin"
cp "$source_dir/krf.sh" "$repo/"
printf '#!/bin/sh\nexit 0\n' >"$repo/scripts/deps.sh"
cat >"$repo/build/shell/krf" <<FAKE
#!/bin/sh
echo started >"$tmp/krf-started"
FAKE
cat >"$tmp/bin/cmake" <<FAKE
#!/bin/sh
echo "cmake \$*" >>"$tmp/cmake.log"
FAKE
chmod +x "$repo/scripts/deps.sh" "$repo/build/shell/krf" "$tmp/bin/cmake"

log="$repo/build/krf-build.log"
check() {  # what the log is made to be, the reason expected
  rm -f "$tmp/krf-started" "$tmp/cmake.log"
  out=$(cd "$tmp" && env PATH="$tmp/bin:$PATH" "$repo/krf.sh" </dev/null 2>&1)
  status=$?
  [ "$status" = 1 ] || fail "$1: status $status, not 1; it showed: $out"
  grep -qF "Cannot write the build log $log ($2): krf was not built and is not started." <<<"$out" ||
    fail "$1: the reason did not show; it showed: $out"
  [ -e "$tmp/krf-started" ] && fail "$1: krf was started"
  [ -e "$tmp/cmake.log" ] && fail "$1: the build ran: $(cat "$tmp/cmake.log")"
  return 0
}

mkdir "$log"
check "a directory" "Is a directory"
rmdir "$log"

if [ "$(id -u)" != 0 ]; then
  echo "an older log" >"$log"
  chmod a-w "$log"
  check "a read-only file" "Permission denied"
  chmod u+w "$log"
  rm "$log"
fi

# The log writable again: the build runs and krf starts.
out=$(cd "$tmp" && env PATH="$tmp/bin:$PATH" "$repo/krf.sh" </dev/null 2>&1) || fail "status $? with a writable log: $out"
[ -e "$tmp/krf-started" ] || fail "krf did not start after a build that worked: $out"
grep -q -- "--build $repo/build" "$tmp/cmake.log" || fail "the build did not run: $(cat "$tmp/cmake.log")"
echo ok

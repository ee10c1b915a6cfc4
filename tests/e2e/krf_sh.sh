#!/usr/bin/env bash
# ./krf.sh as a newcomer runs it, from another directory, on a copy of the
# script and scripts/deps.sh whose build/shell/krf is the built program;
# dpkg-query, id, apt-get and cmake are stand-ins on PATH:
# - as a user who is not root with packages missing, every line of deps.sh
#   shows (the exact apt-get line, only the packages building krf needs), the
#   status is 1 and nothing is built;
# - as root, the missing package is installed and a failing build shows its
#   errors;
# - a build tree of ./test.sh's keeps its settings;
# - otherwise krf starts in the directory the user ran ./krf.sh from, built
#   in the repository's build/.
krf="$1"
source_dir="$2"
. "$(dirname "$0")/tmux_lib.sh"

repo="$tmp/repo"
mkdir -p "$repo/scripts" "$repo/build/shell" "$tmp/bin" "$tmp/data"
cp "$source_dir/krf.sh" "$repo/"
cp "$source_dir/scripts/deps.sh" "$repo/scripts/"
ln -s "$krf" "$repo/build/shell/krf"

cat >"$tmp/bin/dpkg-query" <<'FAKE'
#!/bin/sh
# dpkg-query -W -f='${Status}' PACKAGE: installed unless FAKE_MISSING names it.
for p; do :; done
case " ${FAKE_MISSING:-} " in *" $p "*) exit 1 ;; esac
printf 'install ok installed'
FAKE
cat >"$tmp/bin/id" <<'FAKE'
#!/bin/sh
[ "$1" = -u ] && { echo "$FAKE_UID"; exit 0; }
exec /usr/bin/id "$@"
FAKE
cat >"$tmp/bin/apt-get" <<FAKE
#!/bin/sh
echo "apt-get \$*" >>"$tmp/apt.log"
FAKE
cat >"$tmp/bin/cmake" <<FAKE
#!/bin/sh
echo "cmake \$*" >>"$tmp/cmake.log"
if [ "\$1" = --build ] && [ -n "\${FAKE_CMAKE_FAIL:-}" ]; then
  echo "[ 50%] Building CXX object shell/CMakeFiles/krf_shell.dir/menu.cpp.o"
  echo "/src/shell/menu.cpp:12:3: error: 'frobnicate' was not declared in this scope" >&2
  exit 2
fi
exit 0
FAKE
chmod +x "$tmp"/bin/*

# Runs krf.sh from the data directory; its output in $out, status in $status.
run_krf_sh() {
  rm -f "$tmp/apt.log" "$tmp/cmake.log"
  out=$(cd "$tmp/data" && env PATH="$tmp/bin:$PATH" "$@" "$repo/krf.sh" </dev/null 2>&1)
  status=$?
}
has() { grep -qF -- "$1" <<<"$out" || fail "krf.sh did not show '$1'; it showed:
$out"; }
lacks() { grep -qF -- "$1" <<<"$out" && fail "krf.sh showed '$1':
$out"; return 0; }

# Not root, a package for building missing (and one for the tests, which
# krf.sh does not ask for).
run_krf_sh FAKE_UID=1000 FAKE_MISSING="libncurses-dev tmux"
[ "$status" = 1 ] || fail "status $status with a package missing, not 1"
has "Missing packages: libncurses-dev"
has "sudo apt-get update && sudo apt-get install -y libncurses-dev"
lacks tmux
lacks "Building krf"
[ -e "$tmp/cmake.log" ] && fail "krf.sh built with a package missing"

# Root: the package installed, then a build that fails shows why.
run_krf_sh FAKE_UID=0 FAKE_MISSING="libncurses-dev" FAKE_CMAKE_FAIL=1
[ "$status" != 0 ] || fail "status 0 after a failed build"
has "Installing missing packages: libncurses-dev"
grep -q "install -y -qq libncurses-dev" "$tmp/apt.log" || fail "apt-get was not asked to install: $(cat "$tmp/apt.log")"
has "Building krf"
has "menu.cpp:12:3: error: 'frobnicate' was not declared in this scope"
has "The build of krf failed"
grep -q -- "-S $repo -B $repo/build .*-DKRF_TESTS=OFF" "$tmp/cmake.log" ||
  fail "a new build tree was not configured in the repository without tests: $(cat "$tmp/cmake.log")"

# A tree that ./test.sh configured keeps its tests while their packages are there.
touch "$repo/build/CMakeCache.txt"
run_krf_sh FAKE_UID=1000 FAKE_CMAKE_FAIL=1
grep -q "KRF_TESTS" "$tmp/cmake.log" && fail "krf.sh changed the tree's test setting: $(cat "$tmp/cmake.log")"
rm "$repo/build/CMakeCache.txt"

# Everything there: krf comes up in the directory krf.sh was run from.
rm -f "$tmp/cmake.log"
new_pane "cd $tmp/data && exec env PATH=$tmp/bin:\$PATH FAKE_UID=1000 TERM=tmux-256color $repo/krf.sh"
wait_for "Secure file protection using multiple encryption methods."
pid=$(pane '#{pane_pid}')
if [ "$(id -u)" = 0 ]; then
  [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$krf")" ] || fail "the pane runs $(readlink "/proc/$pid/exe"), not krf"
  [ "$(readlink "/proc/$pid/cwd")" = "$tmp/data" ] || fail "krf runs in $(readlink "/proc/$pid/cwd"), not $tmp/data"
else
  # krf makes itself non-dumpable, which hides its program and directory
  # from a user who is not root; its command line still shows.
  argv0=$(tr '\0' '\n' <"/proc/$pid/cmdline" | head -n 1)
  [ "$argv0" = "$repo/build/shell/krf" ] || fail "the pane runs $argv0, not $repo/build/shell/krf"
fi
grep -q -- "--build $repo/build .*--target krf" "$tmp/cmake.log" || fail "krf was not built in the repository: $(cat "$tmp/cmake.log")"
echo ok

#!/usr/bin/env bash
# Makes sure the Debian packages are installed that building and running the
# programs need (`scripts/deps.sh run`, what ./krf.sh asks for), or those and
# everything the tests, benchmarks, fuzzing and packaging need besides
# (`scripts/deps.sh` or `scripts/deps.sh all`, what ./test.sh asks for).
# As root it installs what is missing; otherwise it prints the exact command
# and exits 1.  `--check` in front of the set only tells, by its exit status,
# whether anything is missing (no message, nothing installed).
set -euo pipefail

# Building and running krf, postwrap and krypsafe.
run_packages=(
  g++ cmake make pkg-config
  libncurses-dev                        # the terminal backend (ncursesw)
  libxxhash-dev                         # XXH3: the whole-file check of every program
  libssl-dev                            # OpenSSL 3's libcrypto: the age format's cryptography
)
# The tests and the rest of the tree.
test_packages=(
  libgtest-dev libgmock-dev googletest  # unit and screen tests
  libbenchmark-dev                      # bench/
  openssl                               # the whole-file benchmark's peer (openssl enc)
  zlib1g-dev                            # the compressed age test vectors
  age                                   # the age format's peer in its round-trip test
  ent                                   # the peer of the statistics benchmark
  time                                  # GNU time: the benchmarks' peak memory
  tmux                                  # end-to-end tests in a real terminal
  clang libclang-rt-dev                 # fuzz targets (KRF_FUZZ)
  man-db groff-base                     # the manual pages' check
  dpkg-dev file                         # cpack -G DEB (dpkg-shlibdeps)
  lintian                               # the Debian package's check
)

check_only=0
if [ "${1:-}" = "--check" ]; then
  check_only=1
  shift
fi
case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *)
    echo "Usage: scripts/deps.sh [--check] [run|test|all]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
[ $check_only -eq 1 ] && exit 1

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}"
  echo "Install them with:"
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi

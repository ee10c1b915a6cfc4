#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are installed.
# As root it installs what is missing; otherwise it prints the exact command.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev googletest  # unit and screen tests
  libbenchmark-dev                      # bench/
  libncurses-dev                        # the terminal backend (ncursesw)
  libssl-dev openssl                    # the block-cipher peer test and benchmarks
  ent                                   # the peer of the statistics benchmark
  tmux                                  # end-to-end tests in a real terminal
  clang libclang-rt-dev                 # fuzz targets (KRF_FUZZ)
  man-db groff-base                     # the manual pages' check
  dpkg-dev file                         # cpack -G DEB (dpkg-shlibdeps)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get update && sudo $line"
  exit 1
fi

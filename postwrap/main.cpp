#include <cstdio>

#include "postwrap/postwrap.hpp"

int main(int argc, char** argv) {
  krf::install_cleanup_handlers();
  return krf::run_postwrap(argc, argv, stdout);
}

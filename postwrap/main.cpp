#include <cstdio>

#include "postwrap/postwrap.hpp"

int main(int argc, char** argv) {
  postwrap::install_cleanup_handlers();
  return postwrap::run_postwrap(argc, argv, stdout);
}

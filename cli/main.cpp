/*
 * Installs the signal handlers before krypsafe_main can ask for a key.
 */
#include "cli/krypsafe.hpp"

int main(int argc, char** argv) {
  krf::cli::install_signal_handlers();
  return krf::cli::krypsafe_main(argc, argv);
}

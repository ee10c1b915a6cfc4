#include "cli/krypsafe.hpp"
#include "common/secret_memory.hpp"

int main(int argc, char** argv) {
  // The key is held from the question to the last file: no core file, no
  // other process reading this one's memory.
  krf::protect_process_secrets();
  krf::cli::install_signal_handlers();
  return krf::cli::krypsafe_main(argc, argv);
}

#include "common/secret_memory.hpp"
#include "config/operation_state.hpp"
#include "shell/startup.hpp"

int main(int argc, char** argv) {
  // A key is kept for the whole session: no core file, no other process
  // reading this one's memory, the kept key's pages never swapped out.
  krf::protect_process_secrets();
  krf::lock_operation_state();
  return krf::krf_main(argc, argv);
}

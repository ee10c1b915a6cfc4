#include "files/batch.hpp"

namespace krf {

// Not there yet.
int count_tagged() { return 0; }
int32_t total_prop_time() { return 0; }
int32_t total_des_time() { return 0; }
int confirm_batch() { return 0; }
int encrypt_tagged(int) { return 0; }
int decrypt_tagged(int) { return 0; }

}  // namespace krf

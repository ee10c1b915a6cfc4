// Encrypting or decrypting every tagged file of the file list with one key
// and one set of settings, after a confirmation of the total estimated times.
#pragma once
#include <cstdint>

namespace krf {

// Tagged entries of the file list.
int count_tagged();
// Estimated seconds of the tagged files; a fifth is added to a sum above 0.
int32_t total_prop_time();
int32_t total_des_time();
int32_t total_age_time();
// The "Multiple File Operation" question; 1 when the user answers Y.
int confirm_batch();
// Run the engine over the tagged files among the first entry_count entries
// (the file entries of the list).  1 when every tagged file was done, 0 when
// the batch stopped at a failure or on Esc; what is done stays done.
int encrypt_tagged(int entry_count);
int decrypt_tagged(int entry_count);

}  // namespace krf

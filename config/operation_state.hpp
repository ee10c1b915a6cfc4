// The program-wide record of the current encrypt or decrypt operation: the
// mode, the key kept between operations, the working directories and names,
// the levels, the wipe and erase settings and the measured throughput.
#pragma once
#include <cstdint>

#include "cipher/file_format.hpp"
#include "platform/dos_chosen.hpp"

namespace krf {

using CipherLevel = uint8_t;  // kLevelProp, kLevelDes, kLevelPropPlus, kLevelDesCbc, 4 (age)

inline constexpr int kDirField = 61;   // 60 characters and a NUL
inline constexpr int kNameField = 13;  // an 8.3 name and a NUL

struct OperationState {
  char mode = 'E';                        // 'E' encrypt, 'D' decrypt
  char key[kKeyFieldSize] = {};           // 0..40 characters; empty: no key yet
  char auto_erase_destination = 'N';      // decryption: replace an existing output unasked
  char wipe_after_encrypt = 'N';          // 'Y': wipe the source after success
  char wipe_after_decrypt = 'N';
  uint8_t wipe_passes = 3;                // 1..99
  char encrypt_source_dir[kDirField] = {};
  char encrypt_dest_dir[kDirField] = {};
  char decrypt_source_dir[kDirField] = {};
  char decrypt_dest_dir[kDirField] = {};
  char encrypt_source_name[kNameField] = {};
  char encrypt_dest_name[kNameField] = {};
  char decrypt_source_name[kNameField] = {};
  CipherLevel encrypt_level = kLevelProp;
  CipherLevel decipher_level = kLevelDes;  // set from each header read
  uint16_t timing_done = 0;                // 1 once the throughput has been measured
  float prop_rate = 0;                     // bytes per second, levels 0 and 1
  float des_rate = 0;
  float age_rate = 0;                      // level 4
  // The files chosen in the browser or a batch, bound to their host files;
  // a run uses one only while its name and directory still name it.
  ChosenFile encrypt_source;
  ChosenFile decrypt_source;

  OperationState() = default;
  OperationState(const OperationState&) = default;
  OperationState& operator=(const OperationState&) = default;
  ~OperationState();  // the key is wiped on the way out
};

// The one record.
extern OperationState operation_state;

// Back to the start values, the old key wiped first (tests, start-up).
void operation_state_reset();

// Empties the key kept between operations with a clear the compiler may not
// drop (Clear Key, the screen blanker, exit).
void clear_kept_key();

// The kept key lives in the record for the whole session: the record's pages
// are locked in memory and left out of core files, as far as the system
// allows.  Once, at start-up.
void lock_operation_state();

}  // namespace krf

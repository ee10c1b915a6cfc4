// Error codes of the DOS drive and file layer.
//
// Every failure of a host call comes back as one of these ordinary values;
// nothing in the layer prompts, aborts or throws.  The numbers are the DOS
// extended error codes, so a caller that shows "error %d" shows a familiar one.
#pragma once

namespace krf {

enum class DosErr : int {
  ok = 0,
  file_not_found = 2,
  path_not_found = 3,
  too_many_open_files = 4,
  access_denied = 5,
  invalid_handle = 6,
  invalid_drive = 15,
  no_more_files = 18,
  write_fault = 29,
  read_fault = 30,
  general_failure = 31,
  disk_full = 39,
  invalid_name = 123,
};

// The DOS code for a host errno value (ENOENT -> file_not_found ...).
DosErr dos_error_from_errno(int err);

// A short English text for the code ("File not found"), for diagnostics.
const char* dos_error_text(DosErr e);

}  // namespace krf

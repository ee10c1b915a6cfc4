/*
 * Maps host errno values onto DOS codes, and those codes onto fixed English texts, with two
 * switches that keep no state. Several errno values fold into one code, so the mapping cannot be
 * reversed. A caller has to pass errno on before another call changes it.
 */
#include "platform/dos_error.hpp"

#include <cerrno>

namespace krf {

DosErr dos_error_from_errno(int err) {
  switch (err) {
    case 0: return DosErr::ok;
    case ENOENT: return DosErr::file_not_found;
    case ENOTDIR:
    case ELOOP: return DosErr::path_not_found;
    case ENAMETOOLONG: return DosErr::invalid_name;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY:
    case ENXIO:
    case EWOULDBLOCK: return DosErr::access_denied;
    case EMFILE:
    case ENFILE: return DosErr::too_many_open_files;
    case EBADF: return DosErr::invalid_handle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosErr::disk_full;
    case ENODEV: return DosErr::invalid_drive;
    // EIO ends up here too, so a caller that knows whether it was reading or writing tests for it
    // first.
    default: return DosErr::general_failure;
  }
}

const char* dos_error_text(DosErr e) {
  switch (e) {
    case DosErr::ok: return "No error";
    case DosErr::file_not_found: return "File not found";
    case DosErr::path_not_found: return "Path not found";
    case DosErr::too_many_open_files: return "Too many open files";
    case DosErr::access_denied: return "Access denied";
    case DosErr::invalid_handle: return "Invalid handle";
    case DosErr::invalid_drive: return "Invalid drive";
    case DosErr::no_more_files: return "No more files";
    case DosErr::write_fault: return "Write fault";
    case DosErr::read_fault: return "Read fault";
    case DosErr::general_failure: return "General failure";
    case DosErr::disk_full: return "Disk full";
    case DosErr::invalid_name: return "Invalid name";
  }
  // Reached by a value outside the enumerators, such as an int cast to DosErr.
  return "Unknown error";
}

}  // namespace krf

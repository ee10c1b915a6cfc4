#include "platform/dos_pending.hpp"

#include <cerrno>
#include <string>

#include "platform/dos_drives.hpp"
#include "platform/dos_names.hpp"
#include "platform/dos_scan.hpp"

namespace krf {

namespace {

// The errors a pending file reports, in the DOS layer's terms: a name that
// is taken cannot be written over.
DosErr pending_error(int err) {
  if (err == EEXIST || err == EISDIR) return DosErr::access_denied;
  if (err == EIO) return DosErr::write_fault;
  return dos_error_from_errno(err);
}

}  // namespace

PendingOutput::~PendingOutput() { output_discard(*this); }

DosErr output_begin(PendingOutput& out, const char* dest, bool agreed_to_erase) {
  output_discard(out);
  out.may_replace = false;
  std::string host_dir, last;
  if (const DosErr e = dos_resolve_parent(dest, host_dir, last); e != DosErr::ok) return e;
  if (last.empty()) return DosErr::path_not_found;

  std::string final_host;
  std::string existing;
  if (dos_resolve(dest, existing) == DosErr::ok) {
    // There is a file or directory of that name: it is replaced only if it is
    // a file DOS could write over and the user agreed to erase it.
    if (!agreed_to_erase) return DosErr::access_denied;
    DosFile probe;
    if (const DosErr e = dos_open_update(dest, probe); e != DosErr::ok) return e;
    final_host = existing;
    out.may_replace = true;
  } else {
    if (!dos_valid_name(last)) return DosErr::invalid_name;
    // Something the DOS layer does not show (a FIFO, a socket, a broken
    // link) keeps its name: the pending file never writes over it.
    final_host = host_join(host_dir, last);
  }
  if (const int e = pending_begin(out.pending, final_host, out.may_replace)) {
    out.may_replace = false;
    return pending_error(e);
  }
  out.file = DosFile(out.pending.fd.get());
  return DosErr::ok;
}

DosErr output_commit(PendingOutput& out) {
  if (!out.file.is_open() || out.file.fd.get() != out.pending.fd.get()) return DosErr::invalid_handle;
  // A date and time set by handle goes on before the data is forced out.
  if (out.file.stamp_set) {
    if (const DosErr e = dos_set_stamp(out.file, out.file.stamp); e != DosErr::ok) {
      output_discard(out);
      return e;
    }
  }
  out.file.fd.release();  // borrowed: the pending file closes it
  out.file.stamp_set = false;
  if (const int e = pending_commit(out.pending)) return pending_error(e);
  return DosErr::ok;
}

void output_discard(PendingOutput& out) {
  if (out.file.fd.get() == out.pending.fd.get()) out.file.fd.release();  // borrowed: closed by the pending file
  out.file.stamp_set = false;
  pending_discard(out.pending);
}

}  // namespace krf

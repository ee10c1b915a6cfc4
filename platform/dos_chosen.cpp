/*
 * Ties a DOS path to the host file it names at that moment, recording host path and identity in
 * the caller's ChosenFile. Later calls stat that host path again and compare identities before
 * they open or delete. A name that has passed to another file therefore counts as not found.
 */
#include "platform/dos_chosen.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/posix_file.hpp"
#include "platform/dos_attrib.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_find.hpp"
#include "platform/dos_names.hpp"

namespace krf {

namespace {

// The chosen name's file as it is now, links followed: a regular file with
// the identity chosen.
bool still_there(const ChosenFile& f, struct stat& st) {
  return f.bound() && ::stat(f.host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && identity_of(st) == f.id;
}

}  // namespace

std::string ChosenFile::host_name() const { return host_base_name(host_path); }

DosErr dos_choose(std::string_view dos_path, ChosenFile& out) {
  // Cleared first, so that each failing return below leaves out unbound.
  out = ChosenFile{};
  std::string full, host;
  if (const DosErr e = dos_full_path(dos_path, full); e != DosErr::ok) return e;
  if (const DosErr e = dos_resolve(full, host); e != DosErr::ok) return e;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return dos_error_from_errno(errno);
  if (!S_ISREG(st.st_mode)) return DosErr::file_not_found;
  out.dos_path = std::move(full);
  out.host_path = std::move(host);
  out.id = identity_of(st);
  return DosErr::ok;
}

bool chosen_for(const ChosenFile& f, std::string_view dos_path) {
  if (!f.bound()) return false;
  std::string full;
  return dos_full_path(dos_path, full) == DosErr::ok && full == dos_upcase(f.dos_path);
}

DosErr dos_rechoose(const ChosenFile& f, std::string_view dos_path, ChosenFile& out) {
  if (chosen_for(f, dos_path)) {
    // The old binding is kept without a look at the disk: if the file was replaced since, a later
    // open or delete fails instead of taking the newcomer.
    out = f;
    return DosErr::ok;
  }
  return dos_choose(dos_path, out);
}

bool dos_chosen_present(const ChosenFile& f) {
  struct stat st;
  return still_there(f, st);
}

DosErr dos_open_chosen(const ChosenFile& f, DosFile& file, bool update) {
  if (!f.bound()) return DosErr::file_not_found;
  struct stat st;
  if (!still_there(f, st)) return DosErr::file_not_found;
  if (update && (dos_attrib_of(st, false) & kDosAttrReadOnly)) return DosErr::access_denied;
  // The identity goes along because the name can change hands between the stat above and the open.
  return dos_open_host_file(f.host_path, update ? O_RDWR : O_RDONLY, file, f.id, DosErr::file_not_found);
}

DosErr dos_delete_chosen(const ChosenFile& f) {
  struct stat st;
  if (!still_there(f, st)) return DosErr::file_not_found;
  // unlink asks for write permission on the directory, not the file, so the read-only rule has to
  // be applied here.
  if (dos_attrib_of(st, false) & kDosAttrReadOnly) return DosErr::access_denied;
  if (::unlink(f.host_path.c_str()) != 0) return dos_error_from_errno(errno);
  return DosErr::ok;
}

void dos_forget(ChosenFile& f) { f = ChosenFile{}; }

}  // namespace krf

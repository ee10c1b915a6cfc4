// A file as the user chose it -- highlighted or tagged in a listing, or named
// in a form -- bound to the host file it was at that moment.
//
// Every action on a chosen file (encrypt, decrypt, wipe, delete, statistics)
// goes to that host file and first checks that it is still the same one
// (device and inode, through the same host name).  If another file has taken
// the name since, or the name has gone, the action finds nothing and touches
// nothing: a name the user saw is never turned into some other file's name.
#pragma once
#include <string>
#include <string_view>

#include "common/host_identity.hpp"
#include "platform/dos_error.hpp"
#include "platform/dos_file.hpp"

namespace krf {

struct ChosenFile {
  std::string dos_path;   // full DOS path it was chosen under ("C:\DOCS\QUA~4G7K.XLS")
  std::string host_path;  // the host file it named then
  HostIdentity id;
  bool bound() const { return !host_path.empty(); }
  // The name on the host (the last component of host_path).
  std::string host_name() const;
};

// Binds a DOS path to the regular file (or link to one) it names now.
// file_not_found (or the layer's error) when it names none; out is then empty.
DosErr dos_choose(std::string_view dos_path, ChosenFile& out);

// Whether f was chosen under this DOS path (made full; case ignored).
bool chosen_for(const ChosenFile& f, std::string_view dos_path);

// f when it was chosen under dos_path; otherwise the file dos_path names
// now (an edited name is chosen when it is used).  file_not_found when none.
DosErr dos_rechoose(const ChosenFile& f, std::string_view dos_path, ChosenFile& out);

// Whether the host name still leads to the file chosen, a regular file.
bool dos_chosen_present(const ChosenFile& f);

// Opens the chosen file for reading, or in place (update); file_not_found
// unless what opens is still the file chosen.
DosErr dos_open_chosen(const ChosenFile& f, DosFile& file, bool update = false);

// Deletes the chosen file's name when it still leads to that file;
// file_not_found otherwise, access_denied for a read-only file.
DosErr dos_delete_chosen(const ChosenFile& f);

// Forgets the binding (tests, a cleared list).
void dos_forget(ChosenFile& f);

}  // namespace krf

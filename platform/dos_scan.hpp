// Inside the DOS layer: reading a host directory as DOS sees it.  Not for
// callers outside platform/.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/posix_file.hpp"  // host_join
#include "platform/dos_error.hpp"

namespace krf {

// One entry DOS may see: a regular file, a directory, or a link to either.
struct HostEntry {
  std::string host;   // name on the host
  std::string shown;  // the 8.3 name or alias it shows under
  bool is_dir = false;
};

// Whether a host path is something DOS may see (following links): a regular
// file or a directory.  is_dir tells which.
bool host_listable(const std::string& host_path, bool& is_dir);

// Every entry of a host directory that DOS may see, with its shown name, in
// no particular order.
DosErr dos_scan_dir(const std::string& host_dir, std::vector<HostEntry>& out);

// Finds one component of a DOS path in a host directory: by its shown name,
// then by the exact host name, then by the host name ignoring case (the first
// in byte order when several differ only in case).  Wildcards never match.
// host_child gets the host path; shown, when given, the name the entry
// shows under (which costs a read of the directory).
DosErr dos_lookup(const std::string& host_dir, std::string_view component, std::string& host_child, bool& is_dir,
                  std::string* shown = nullptr);

// Splits a full DOS path ("C:\A\B") into its drive index and components.
// The path must come from dos_full_path.
void dos_path_components(std::string_view full, int& drive, std::vector<std::string>& components);

}  // namespace krf

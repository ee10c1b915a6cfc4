// DOS drives, the current drive and directory, and DOS paths.
//
// Drive letters map to host directories.  By default C: is the host root "/",
// the current drive is C:, and the current directory is the host working
// directory in DOS form.  KRF_DRIVES ("C=/;D=/media/usb") replaces the map.
// When the working directory's DOS form does not fit the 60-character
// directory fields (with the backslash callers append), or lies outside every
// mapped drive, it is mounted as the first free letter from D: and made
// current.  Unmapped letters are not valid drives.
//
// Paths take an optional drive letter and colon, and '\' or '/' between
// components.  "." and ".." are worked out in the DOS name space and never
// climb above a drive's root.  Each component is matched against the names a
// directory shows (8.3 names and their NAME~CODE.EXT aliases) and against the real host
// names, ignoring case.  A string is read up to its first NUL.
#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/dos_error.hpp"

namespace krf {

// Longest full DOS path the layer accepts ("C:\...\NAME.EXT").
inline constexpr size_t kDosMaxPath = 127;
// Longest current directory of a drive, backslash-led, without the drive
// ("\DOCS\OLD"), as DOS allowed.
inline constexpr size_t kDosMaxDir = 64;
// The directory fields of the program: current directory plus a backslash.
inline constexpr size_t kDosDirField = 60;

// The layer's program-wide state.
struct DosState {
  bool ready = false;
  std::array<std::string, 26> root;  // host directory of each drive (A..Z); empty: no drive
  std::array<std::string, 26> cwd;   // DOS current directory of each drive, "\" or "\DOCS\OLD"
  int current = 2;                   // current drive, 0 = A:
};

// The state; set up from the environment on first use.
DosState& dos_state();

// Sets the state up afresh.  drive_map is in KRF_DRIVES form; empty (or
// nothing usable in it) gives "C=/".  host_cwd is the host working directory
// to make current.  Used at start-up (through dos_init) and by tests.
void dos_reset(std::string_view drive_map, std::string_view host_cwd);

// dos_reset from KRF_DRIVES and the process's working directory.
void dos_init();

// The host directory a drive maps to (0 = A:), or "" when it is not mapped.
const std::string& dos_drive_root(int drive);

// Current drive, 0 = A:.
int dos_get_drive();
// Makes a mapped drive current; invalid_drive otherwise.
DosErr dos_set_drive(int drive);

// The current directory of a drive (0 = the current drive, 1 = A:, ...) in
// the form "C:\DOCS" ("C:\" at the root).
DosErr dos_getcwd(int drive, std::string& out);
// Changes the current directory of the drive the path names (the current
// drive when it names none); does not change the current drive.  The path
// must name an existing directory.
DosErr dos_chdir(std::string_view path);

// Full-path expansion: drive added, made absolute against that drive's
// current directory, "." and ".." worked out, '/' turned into '\', letters
// upper-cased, no trailing backslash except at the root ("C:\").  Nothing
// needs to exist; wildcards are kept.  invalid_drive for an unmapped letter,
// path_not_found for an empty or over-long result.
DosErr dos_full_path(std::string_view path, std::string& out);

// A path split the way DOS run-time libraries split it: drive "C:", directory
// with its backslashes "\DOCS\", name "REPORT", extension with its period
// ".TXT".  Parts absent from the path are empty.
struct DosPathParts {
  std::string drive, dir, name, ext;
};
DosPathParts dos_split_path(std::string_view path);
// The reverse: drive (a colon added to a bare letter), directory (a backslash
// added when it lacks one), name, extension (a period added when it lacks one).
std::string dos_compose_path(const DosPathParts& parts);

// Resolves an existing file or directory to its host path.  Devices, FIFOs,
// sockets and broken links are not found.
DosErr dos_resolve(std::string_view path, std::string& host_path);

// Resolves the directory a path lies in to its host path and gives the last
// component as written ("C:\DOCS\NEW.TXT" -> host of C:\DOCS, "NEW.TXT").
// The last component is empty for a drive's root.
DosErr dos_resolve_parent(std::string_view path, std::string& host_dir, std::string& last);

// The remote-drive query: drive 1 = A: .. 26 = Z:.  invalid_drive when the
// letter is not mapped or its directory cannot be reached; otherwise remote
// tells whether the directory lies on a network file system.
DosErr dos_drive_remote(int drive, bool& remote);

// System time of day, as DOS gives it.
struct DosTime {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};
DosTime dos_get_time();
// The DOS time of day of a host instant, in local time.
DosTime dos_time_of(const timespec& t);

}  // namespace krf

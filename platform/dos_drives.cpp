/*
 * Maps drive letters to host directories and turns DOS paths into host paths. A path is first
 * expanded as text against its drive's current directory, then walked from the drive's root with
 * one directory lookup for each component. Roots, current directories and the current drive sit in
 * one program-wide DosState, which dos_state sets up on first use; code that reads storage()
 * directly relies on dos_state or expand having run before. At set-up the host working directory
 * goes the other way, from host path to DOS form.
 */
#include "platform/dos_drives.hpp"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/dos_names.hpp"
#include "platform/dos_scan.hpp"
#include "platform/clock.hpp"

namespace krf {

namespace {

// Gives the state without setting it up. dos_reset has to use this one: going through dos_state
// while ready is still false would call dos_init and so dos_reset again without end.
DosState& storage() {
  static DosState state;
  return state;
}

// "/a//b/./c/" -> "/a/b/c"; "" for a path that is not absolute.
std::string normal_host_path(std::string_view p) {
  if (p.empty() || p.front() != '/') return {};
  // Works on the text alone: ".." is removed without following links, and a trailing slash
  // survives, hence the loop after it.
  std::string out = std::filesystem::path(p).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Whether host path p lies in (or is) directory root; rest gets what follows.
bool host_path_under(const std::string& p, const std::string& root, std::string& rest) {
  // The root directory needs its own case, since its slash is already part of root and the
  // separator test further down would look at a letter of the name.
  if (root == "/") {
    rest = p.substr(1);
    return true;
  }
  if (p.compare(0, root.size(), root) != 0) return false;
  if (p.size() == root.size()) {
    rest.clear();
    return true;
  }
  // The prefix must end at a component: "/home/ab" starts with "/home/a" but does not lie in it.
  if (p[root.size()] != '/') return false;
  rest = p.substr(root.size() + 1);
  return true;
}

// The DOS directory ("\" or "\A\B") of host directory rest below root, each
// component under the name it shows; false when a component cannot be seen.
bool dos_dir_of(const std::string& root, const std::string& rest, std::string& dos_dir) {
  dos_dir.clear();
  std::string host = root;
  size_t at = 0;
  while (at < rest.size()) {
    size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    const std::string component = rest.substr(at, end - at);
    at = end + 1;
    std::vector<HostEntry> entries;
    if (dos_scan_dir(host, entries) != DosErr::ok) return false;
    const HostEntry* hit = nullptr;
    // Host names are compared exactly, case included, because entries differing only in case can
    // stand side by side on the host.
    for (const auto& e : entries)
      if (e.host == component) hit = &e;
    if (!hit || !hit->is_dir) return false;
    dos_dir += '\\';
    dos_dir += hit->shown;
    host = host_join(host, component);
  }
  if (dos_dir.empty()) dos_dir = "\\";
  return true;
}

// A full DOS directory with the backslash callers append must fit the
// 60-character directory fields.
bool fits_dir_field(const std::string& dos_dir) {
  // Two for the letter and colon, one for the backslash still to be appended, which the root
  // already has. "\DOCS" counts 2 + 5 + 1 = 8, and 57 characters is the longest directory that
  // fits in 60.
  const size_t full = 2 + dos_dir.size() + (dos_dir == "\\" ? 0 : 1);
  return full <= kDosDirField;
}

// The range is tested before the array is indexed. The state must already be set up, as this does
// not do it.
bool valid_drive_index(int drive) { return drive >= 0 && drive < 26 && !storage().root[drive].empty(); }

}  // namespace

DosState& dos_state() {
  if (!storage().ready) dos_init();
  return storage();
}

void dos_reset(std::string_view drive_map, std::string_view host_cwd) {
  DosState& s = storage();
  s = DosState{};
  // Set before the work below, so that a call to dos_state made meanwhile finds the state ready
  // and does not start set-up again.
  s.ready = true;
  for (auto& c : s.cwd) c = "\\";

  drive_map = drive_map.substr(0, drive_map.find('\0'));
  while (!drive_map.empty()) {
    const size_t end = drive_map.find(';');
    const std::string_view item = drive_map.substr(0, end);
    drive_map = end == std::string_view::npos ? std::string_view() : drive_map.substr(end + 1);
    // "C=/" is the shortest usable item; anything shorter or without "=" in second place is passed
    // over, and the rest of the map still counts.
    if (item.size() < 3 || item[1] != '=') continue;
    const char letter = dos_upcase(item[0]);
    if (letter < 'A' || letter > 'Z') continue;
    std::string root = normal_host_path(item.substr(2));
    // A letter given twice keeps its last usable root, since a relative or empty one does not
    // replace an earlier one.
    if (!root.empty()) s.root[letter - 'A'] = std::move(root);
  }
  bool any = false;
  for (const auto& r : s.root) any = any || !r.empty();
  // With no usable item C: becomes the host root, so at least one drive is mapped from here on.
  if (!any) s.root[2] = "/";

  // The working directory: on the mapped drive whose root holds most of it.
  s.current = -1;
  const std::string cwd = normal_host_path(host_cwd.substr(0, host_cwd.find('\0')));
  if (!cwd.empty()) {
    int best = -1;
    std::string best_rest;
    for (int d = 0; d < 26; ++d) {
      std::string rest;
      // The longest root wins: with C=/ and D=/media/usb, the directory /media/usb/x belongs to
      // D:. For equal roots the first letter stays.
      if (!s.root[d].empty() && host_path_under(cwd, s.root[d], rest) &&
          (best < 0 || s.root[d].size() > s.root[best].size())) {
        best = d;
        best_rest = rest;
      }
    }
    std::string dos_dir;
    // The directory must also be visible in DOS form and short enough; failing either, it is
    // mounted as a drive of its own below.
    if (best >= 0 && dos_dir_of(s.root[best], best_rest, dos_dir) && fits_dir_field(dos_dir)) {
      s.current = best;
      s.cwd[best] = dos_dir;
    } else {
      for (int d = 3; d < 26; ++d)
        if (s.root[d].empty()) {
          // The new drive's current directory stays "\", as its root is the working directory
          // itself. When D: to Z: are all taken, current stays -1 and is settled below.
          s.root[d] = cwd;
          s.current = d;
          break;
        }
    }
  }
  if (s.current < 0) {
    // C: if mapped, otherwise the first mapped letter. The search cannot run past the array,
    // because one root is known to be set.
    s.current = s.root[2].empty() ? 0 : 2;
    while (s.root[s.current].empty()) ++s.current;
  }
}

void dos_init() {
  const char* map = std::getenv("KRF_DRIVES");
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  // When the working directory cannot be read, an empty one is passed and dos_reset chooses a
  // mapped drive without mounting anything.
  dos_reset(map ? map : "", ec ? std::string() : cwd);
}

const std::string& dos_drive_root(int drive) {
  static const std::string none;
  return drive >= 0 && drive < 26 ? dos_state().root[drive] : none;
}

int dos_get_drive() { return dos_state().current; }

DosErr dos_set_drive(int drive) {
  // Called for its set-up effect, since the two lines below use storage() directly.
  dos_state();
  if (!valid_drive_index(drive)) return DosErr::invalid_drive;
  storage().current = drive;
  return DosErr::ok;
}

DosErr dos_getcwd(int drive, std::string& out) {
  const DosState& s = dos_state();
  // Numbers here are one higher than in dos_set_drive: 3 means C:, which is index 2, and 0 is the
  // current drive.
  const int d = drive == 0 ? s.current : drive - 1;
  if (!valid_drive_index(d)) return DosErr::invalid_drive;
  out = std::string(1, static_cast<char>('A' + d)) + ':' + s.cwd[d];
  return DosErr::ok;
}

namespace {

// Full-path expansion, keeping the case of the path as written when asked
// (a name typed exactly as on the host then finds that very entry).
DosErr expand(std::string_view path, std::string& out, bool upcase) {
  const DosState& s = dos_state();
  path = path.substr(0, path.find('\0'));
  // A rough limit of 508 characters before any work is done. The real limit is tested after
  // expansion, because ".." and doubled separators can shorten a long path to one that fits.
  if (path.size() > 4 * kDosMaxPath) return DosErr::path_not_found;
  int drive = s.current;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = dos_upcase(path[0]);
    if (letter < 'A' || letter > 'Z') return DosErr::invalid_drive;
    drive = letter - 'A';
    path.remove_prefix(2);
  }
  if (!valid_drive_index(drive)) return DosErr::invalid_drive;

  std::vector<std::string> parts;
  auto walk = [&parts](std::string_view p) {
    while (!p.empty()) {
      const size_t end = p.find_first_of("\\/");
      const std::string_view c = p.substr(0, end);
      p = end == std::string_view::npos ? std::string_view() : p.substr(end + 1);
      // Empty components are dropped, so doubled and trailing separators vanish.
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!parts.empty()) parts.pop_back();  // at the root, ".." stays there
        continue;
      }
      parts.emplace_back(c);
    }
  };
  // A path without a leading separator starts from its own drive's directory: with "\DOCS\OLD"
  // current on C:, "C:..\A.TXT" becomes "C:\DOCS\A.TXT".
  if (path.empty() || (path.front() != '\\' && path.front() != '/')) walk(s.cwd[drive]);
  walk(path);

  out = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  if (out.size() > kDosMaxPath) {
    out.clear();
    return DosErr::path_not_found;
  }
  if (upcase) out = dos_upcase(out);
  return DosErr::ok;
}

}  // namespace

DosErr dos_full_path(std::string_view path, std::string& out) { return expand(path, out, true); }

DosPathParts dos_split_path(std::string_view path) {
  DosPathParts parts;
  path = path.substr(0, path.find('\0'));
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    parts.dir = path.substr(0, slash + 1);
    path.remove_prefix(slash + 1);
  }
  // Searched after the directory is cut off, so a period in a directory name is not taken for the
  // extension. The last one counts: "A.B.TXT" gives "A.B" and ".TXT".
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path == "." || path == "..") {
    parts.name = path;
  } else {
    parts.name = path.substr(0, dot);
    parts.ext = path.substr(dot);
  }
  return parts;
}

std::string dos_compose_path(const DosPathParts& parts) {
  std::string out = parts.drive;
  if (out.size() == 1) out += ':';
  out += parts.dir;
  if (!parts.dir.empty() && parts.dir.back() != '\\' && parts.dir.back() != '/') out += '\\';
  out += parts.name;
  if (!parts.ext.empty() && parts.ext.front() != '.') out += '.';
  out += parts.ext;
  return out;
}

namespace {

// Walks a full DOS path from its drive's root.  canonical, when given, gets
// the path with every component under the name it shows.
DosErr walk(std::string_view path, std::string& host, bool& is_dir, std::string* canonical) {
  // Case is kept so that the lookup can tell apart host names differing only in case. The call
  // also sets up the state that storage() is read from below.
  std::string full;
  if (const DosErr e = expand(path, full, false); e != DosErr::ok) return e;
  int drive = 0;
  std::vector<std::string> components;
  dos_path_components(full, drive, components);
  host = storage().root[drive];
  is_dir = true;
  if (canonical) *canonical = full.substr(0, 2);
  for (size_t i = 0; i < components.size(); ++i) {
    // The component before this one was a file, so nothing can lie below it.
    if (!is_dir) return DosErr::path_not_found;
    std::string child, shown;
    const DosErr e = dos_lookup(host, components[i], child, is_dir, canonical ? &shown : nullptr);
    // Only a missing last component is file_not_found. For "C:\NO\A.TXT" with no NO directory the
    // answer is path_not_found.
    if (e != DosErr::ok) return (e == DosErr::file_not_found && i + 1 < components.size()) ? DosErr::path_not_found : e;
    host = std::move(child);
    if (canonical) *canonical += '\\' + shown;
  }
  if (canonical && components.empty()) *canonical += '\\';
  // With components, the lookups have shown that the entry exists. A bare root was never looked
  // at, so it is checked below.
  if (!is_dir || !components.empty()) return DosErr::ok;
  // A drive's root must still be there.
  bool root_is_dir = false;
  if (!host_listable(host, root_is_dir) || !root_is_dir) return DosErr::path_not_found;
  return DosErr::ok;
}

}  // namespace

DosErr dos_resolve(std::string_view path, std::string& host_path) {
  bool is_dir = false;
  return walk(path, host_path, is_dir, nullptr);
}

DosErr dos_resolve_parent(std::string_view path, std::string& host_dir, std::string& last) {
  std::string full;
  if (const DosErr e = expand(path, full, false); e != DosErr::ok) return e;
  path = path.substr(0, path.find('\0'));
  // The path as written is examined, because expansion has already removed the trailing separator
  // or dots that mark a directory. "C:\DOCS\" leaves nothing after its last separator, so all of
  // C:\DOCS is the directory and last stays empty.
  const size_t given = path.find_last_of("\\/:");
  const std::string_view written = given == std::string_view::npos ? path : path.substr(given + 1);
  std::string dir = full;
  last.clear();
  // A path ending in a separator, ".", ".." or a bare drive names a directory
  // and no name in it.
  if (!written.empty() && written != "." && written != "..") {
    const size_t slash = full.rfind('\\');
    // Directly under the root the backslash is kept: "C:\NEW.TXT" splits into "C:\" and "NEW.TXT",
    // as "C:" alone would mean the drive's current directory.
    dir = full.substr(0, slash == 2 ? 3 : slash);
    last = full.substr(slash + 1);
  }
  bool is_dir = false;
  const DosErr e = walk(dir, host_dir, is_dir, nullptr);
  if (e == DosErr::file_not_found) return DosErr::path_not_found;
  if (e != DosErr::ok) return e;
  return is_dir ? DosErr::ok : DosErr::path_not_found;
}

DosErr dos_chdir(std::string_view path) {
  std::string host, canonical;
  bool is_dir = false;
  // The canonical form is asked for so that the stored directory carries the names shown, not the
  // spelling typed.
  const DosErr e = walk(path, host, is_dir, &canonical);
  if (e == DosErr::file_not_found) return DosErr::path_not_found;
  if (e != DosErr::ok) return e;
  if (!is_dir) return DosErr::path_not_found;
  std::string dir = canonical.substr(2);
  // The length is tested on the canonical form, which may differ from what was typed. The old
  // directory stays in force on any failure, as it is replaced last.
  if (dir.size() > kDosMaxDir) return DosErr::path_not_found;
  storage().cwd[dos_upcase(canonical[0]) - 'A'] = std::move(dir);
  return DosErr::ok;
}

DosErr dos_drive_remote(int drive, bool& remote) {
  remote = false;
  const int d = drive - 1;
  dos_state();
  if (!valid_drive_index(d)) return DosErr::invalid_drive;
  struct statfs fs;
  // A mapped root that cannot be queried, for instance because it was removed, counts as no drive.
  if (::statfs(storage().root[d].c_str(), &fs) != 0) return DosErr::invalid_drive;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFE534D42UL:  // SMB2
    case 0xFF534D42UL:  // CIFS
    case 0x564CUL:      // NCP
    case 0x5346414FUL:  // AFS
    case 0x73757245UL:  // Coda
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
    case 0x47504653UL:  // GPFS
    case 0x0BD00BD0UL:  // Lustre
      remote = true;
      break;
    default:
      break;
  }
  return DosErr::ok;
}

DosTime dos_time_of(const timespec& t) {
  struct tm local {};
  const time_t secs = t.tv_sec;
  localtime_r(&secs, &local);
  DosTime out;
  out.hour = static_cast<uint8_t>(local.tm_hour);
  out.minute = static_cast<uint8_t>(local.tm_min);
  // A leap second (60) is held at 59, the highest second a DOS time can show.
  out.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  out.hundredths = static_cast<uint8_t>(t.tv_nsec / 10000000);
  return out;
}

DosTime dos_get_time() {
  // The program's clock: the local wall clock, or the tests' virtual one.
  const uint32_t h = clock_day_hundredths();
  // Each division drops the smaller units and each remainder the larger ones: 4530025 gives 12,
  // 35, 0 and 25, that is 12:35:00.25.
  return DosTime{uint8_t(h / 360000), uint8_t(h / 6000 % 60), uint8_t(h / 100 % 60), uint8_t(h % 100)};
}

}  // namespace krf

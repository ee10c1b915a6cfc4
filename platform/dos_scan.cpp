#include "platform/dos_scan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>

#include "platform/dos_names.hpp"

namespace krf {

bool host_listable(const std::string& host_path, bool& is_dir) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) return false;  // missing, or a broken link
  is_dir = S_ISDIR(st.st_mode);
  return is_dir || S_ISREG(st.st_mode);
}

namespace {

struct DirCloser {
  DIR* d;
  ~DirCloser() {
    if (d) ::closedir(d);
  }
};

}  // namespace

namespace {

// The last directory read with its shown names, kept while the directory's
// modification time stays the same.  A directory changed within the last two
// seconds is not kept: its time may not yet show a change made in the same
// clock tick.
struct ScanCache {
  std::mutex lock;
  std::string dir;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  std::vector<HostEntry> entries;
};

ScanCache& scan_cache() {
  static ScanCache cache;
  return cache;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

DosErr read_dir(const std::string& host_dir, std::vector<HostEntry>& out) {
  out.clear();
  DirCloser dir{::opendir(host_dir.c_str())};
  if (!dir.d) {
    const DosErr e = dos_error_from_errno(errno);
    return e == DosErr::file_not_found ? DosErr::path_not_found : e;
  }
  for (;;) {
    errno = 0;
    const dirent* de = ::readdir(dir.d);
    if (!de) {
      if (errno != 0) return dos_error_from_errno(errno);
      break;
    }
    const std::string_view name = de->d_name;
    if (name == "." || name == "..") continue;
    HostEntry entry;
    switch (de->d_type) {
      case DT_REG: break;
      case DT_DIR: entry.is_dir = true; break;
      case DT_LNK:
      case DT_UNKNOWN:
        if (!host_listable(host_join(host_dir, name), entry.is_dir)) continue;
        break;
      default: continue;  // devices, FIFOs, sockets
    }
    entry.host = name;
    out.push_back(std::move(entry));
  }
  return DosErr::ok;
}

}  // namespace

DosErr dos_scan_dir(const std::string& host_dir, std::vector<HostEntry>& out) {
  struct stat st;
  if (::stat(host_dir.c_str(), &st) != 0) {
    const DosErr e = dos_error_from_errno(errno);
    return e == DosErr::file_not_found ? DosErr::path_not_found : e;
  }
  ScanCache& cache = scan_cache();
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    if (cache.dir == host_dir && cache.dev == st.st_dev && cache.ino == st.st_ino && same_time(cache.mtime, st.st_mtim)) {
      out = cache.entries;
      return DosErr::ok;
    }
  }
  timespec started{};
  clock_gettime(CLOCK_REALTIME, &started);
  if (const DosErr e = read_dir(host_dir, out); e != DosErr::ok) return e;
  std::vector<std::string> names;
  names.reserve(out.size());
  for (const auto& e : out) names.push_back(e.host);
  std::vector<std::string> shown = dos_display_names(names);
  for (size_t i = 0; i < out.size(); ++i) out[i].shown = std::move(shown[i]);
  if (started.tv_sec - st.st_mtim.tv_sec >= 2) {
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.dir = host_dir;
    cache.dev = st.st_dev;
    cache.ino = st.st_ino;
    cache.mtime = st.st_mtim;
    cache.entries = out;
  }
  return DosErr::ok;
}

namespace {

// Whether a name could be an alias: its name part holds a tilde.
bool alias_like(std::string_view name) {
  const std::string_view base = name.substr(0, name.find('.'));
  return base.find('~') != std::string_view::npos;
}

}  // namespace

DosErr dos_lookup(const std::string& host_dir, std::string_view component, std::string& host_child, bool& is_dir,
                  std::string* shown) {
  if (component.empty() || component.find_first_of("*?/") != std::string_view::npos || component == "." ||
      component == "..")
    return DosErr::file_not_found;

  // An entry whose host name is exactly the component is the one it names:
  // no other entry can show under that name, since aliases never equal a
  // host name upper-cased.  That saves reading the directory when the shown
  // name is not wanted.
  if (!shown) {
    std::string direct = host_join(host_dir, component);
    if (host_listable(direct, is_dir)) {
      host_child = std::move(direct);
      return DosErr::ok;
    }
  }

  // A name that cannot be an alias can only match a host name, ignoring
  // case; that needs one pass over the directory and no aliases.
  std::vector<HostEntry> entries;
  const DosErr e = (!shown && !alias_like(component)) ? read_dir(host_dir, entries) : dos_scan_dir(host_dir, entries);
  if (e != DosErr::ok) return e;
  const HostEntry* exact = nullptr;
  const HostEntry* folded = nullptr;
  for (const auto& entry : entries) {
    if (entry.shown.size() == component.size() && equal_ignoring_ascii_case(entry.shown, component)) {
      host_child = host_join(host_dir, entry.host);
      if (shown) *shown = entry.shown;
      is_dir = entry.is_dir;
      return DosErr::ok;
    }
    if (entry.host == component) exact = &entry;
    else if (equal_ignoring_ascii_case(entry.host, component) && (!folded || entry.host < folded->host)) folded = &entry;
  }
  const HostEntry* hit = exact ? exact : folded;
  if (!hit) return DosErr::file_not_found;
  host_child = host_join(host_dir, hit->host);
  if (shown) *shown = hit->shown;
  is_dir = hit->is_dir;
  return DosErr::ok;
}

void dos_path_components(std::string_view full, int& drive, std::vector<std::string>& components) {
  drive = dos_upcase(full[0]) - 'A';
  components.clear();
  std::string_view rest = full.substr(2);
  while (!rest.empty()) {
    if (rest.front() == '\\') {
      rest.remove_prefix(1);
      continue;
    }
    const size_t end = rest.find('\\');
    components.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
}

}  // namespace krf

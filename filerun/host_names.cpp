#include "filerun/host_names.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "common/posix_file.hpp"

namespace krf {

SourceState state_of(const struct stat& st) {
  SourceState s;
  s.id = identity_of(st);
  s.size = int64_t(st.st_size);
  s.mtime_sec = int64_t(st.st_mtim.tv_sec);
  s.mtime_nsec = int64_t(st.st_mtim.tv_nsec);
  s.mode = uint16_t(st.st_mode & 07777);
  s.known = true;
  return s;
}

bool same_state(const SourceState& a, const SourceState& b) {
  return a.id == b.id && a.size == b.size && a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec;
}

std::string existing_name(const std::string& host_dir, const std::string& name, bool ignoring_case) {
  if (name.empty()) return "";
  struct stat st;
  if (::lstat(host_join(host_dir, name).c_str(), &st) == 0) return name;
  if (!ignoring_case) return "";
  DIR* d = ::opendir(host_dir.c_str());
  if (!d) return "";
  std::string best;
  while (const dirent* de = ::readdir(d)) {
    const std::string n = de->d_name;
    if (equal_ignoring_ascii_case(n, name) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

std::string unique_encrypted_name(const std::string& host_dir, const std::string& dos_name, std::string* last) {
  const size_t base = std::min<size_t>(dos_name.find('.'), std::min<size_t>(dos_name.size(), 8));
  if (last) last->clear();
  if (base == 0) return "";
  const std::string stem = dos_name.substr(0, base) + ".~";
  auto free_name = [&](const std::string& name) {
    if (last) *last = name;
    return existing_name(host_dir, name).empty();
  };
  char tail[3];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(tail, sizeof tail, "%02d", i);
    if (free_name(stem + tail)) return stem + tail;
  }
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b) {
      const std::string name = stem + a + b;
      if (free_name(name)) return name;
    }
  return "";
}

bool source_unchanged(const std::string& host_path, const SourceState& as_read) {
  struct stat st;
  if (!as_read.known || ::stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return same_state(state_of(st), as_read);
}

}  // namespace krf

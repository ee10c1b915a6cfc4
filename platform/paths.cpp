#include "platform/paths.hpp"

#include "common/posix_file.hpp"

#include <cstring>

namespace krf {

namespace {

// Copies len bytes of src and a NUL into dest, or empties dest when they do
// not fit.
bool put(char* dest, size_t dest_size, const char* src, size_t len) {
  if (dest_size == 0) return false;
  if (len >= dest_size) {
    dest[0] = '\0';
    return false;
  }
  std::memmove(dest, src, len);
  dest[len] = '\0';
  return true;
}

// Index just after the last backslash or colon, 0 when there is none.
size_t split_point(const char* path) {
  for (size_t i = std::strlen(path); i > 0; --i)
    if (path[i - 1] == '\\' || path[i - 1] == ':') return i;
  return 0;
}

}  // namespace

bool join_path(char* dest, size_t dest_size, const char* dir, const char* name) {
  const size_t dir_len = std::strlen(dir), name_len = std::strlen(name);
  const bool separator = dir_len > 0 && dir[dir_len - 1] != '\\' && dir[dir_len - 1] != ':';
  const size_t len = dir_len + (separator ? 1 : 0) + name_len;
  if (dest_size == 0) return false;
  if (len >= dest_size) {
    dest[0] = '\0';
    return false;
  }
  // dest may be the same buffer as dir: the name goes in first.
  std::memmove(dest + len - name_len, name, name_len);
  std::memmove(dest, dir, dir_len);
  if (separator) dest[dir_len] = '\\';
  dest[len] = '\0';
  upcase_ascii(dest);
  return true;
}

bool path_name_part(char* dest, size_t dest_size, const char* path) {
  const size_t at = split_point(path);
  return put(dest, dest_size, path + at, std::strlen(path) - at);
}

bool path_dir_part(char* dest, size_t dest_size, const char* path) {
  return put(dest, dest_size, path, split_point(path));
}

int file_exists(const char* path) {
  DosFile f;
  return dos_open_read(path, f) == DosErr::ok ? 1 : 0;
}

int file_exists_in(const char* dir, const char* name) {
  char path[102];
  if (!join_path(path, dir, name)) return 0;
  return file_exists(path);
}

size_t base_name(char* dest, size_t dest_size, const char* name) {
  const size_t len = std::strcspn(name, ".");
  return put(dest, dest_size, name, len) ? len : 0;
}

int get_file_stamp(const DosFile& file, uint16_t& date, uint16_t& time) {
  DosStamp s;
  const DosErr e = dos_get_stamp(file, s);
  if (e != DosErr::ok) return static_cast<int>(e);
  date = s.date;
  time = s.time;
  return 0;
}

void set_file_stamp(DosFile& file, uint16_t date, uint16_t time) { dos_set_stamp(file, DosStamp{date, time}); }

void trim_spaces(char* s) {
  size_t shift = 0;
  while (s[shift] == ' ') ++shift;
  size_t end = 0;  // one past the last non-blank, after the move
  size_t i = 0;
  for (; s[shift + i] != '\0'; ++i) {
    s[i] = s[shift + i];
    if (s[i] != ' ') end = i + 1;
  }
  s[end] = '\0';
}

void upcase_ascii(char* s) {
  for (; *s; ++s) *s = ascii_upper(*s);
}

}  // namespace krf

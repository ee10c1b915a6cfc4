// Path and string helpers on the program's fixed text fields: DOS paths in
// code page 437, NUL-terminated.
//
// The routines that fill a destination take its size (the array overloads
// pass it for you).  A result that does not fit leaves the destination empty
// and returns false, never a cut-off path that could name another file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos_file.hpp"

namespace krf {

// dest = dir, a backslash unless dir is empty or ends in '\' or ':', name;
// all upper-cased.  ("c:\data", "a.txt") -> "C:\DATA\A.TXT".
bool join_path(char* dest, size_t dest_size, const char* dir, const char* name);

// dest = what follows the last backslash or colon of path (all of it when it
// has neither).
bool path_name_part(char* dest, size_t dest_size, const char* path);

// dest = path up to and including its last backslash or colon ("" when it
// has neither).
bool path_dir_part(char* dest, size_t dest_size, const char* path);

// 1 when the file can be opened for binary reading, else 0.  Directories,
// devices, FIFOs and sockets count as absent and are never opened.
int file_exists(const char* path);

// file_exists of join_path(dir, name).
int file_exists_in(const char* dir, const char* name);

// dest = name cut at its first period; returns the length kept.
size_t base_name(char* dest, size_t dest_size, const char* name);

// The last-write date and time of an open file: 0 on success (date and time
// set), non-zero on failure (both left alone).
int get_file_stamp(const DosFile& file, uint16_t& date, uint16_t& time);

// Sets the last-write date and time of an open file; they hold when it closes.
void set_file_stamp(DosFile& file, uint16_t date, uint16_t time);

// Removes leading and trailing blanks (20h only) in place.
void trim_spaces(char* s);

// 'a'..'z' to 'A'..'Z' in place; every other byte unchanged.
void upcase_ascii(char* s);

template <size_t N>
bool join_path(char (&dest)[N], const char* dir, const char* name) {
  return join_path(dest, N, dir, name);
}
template <size_t N>
bool path_name_part(char (&dest)[N], const char* path) {
  return path_name_part(dest, N, path);
}
template <size_t N>
bool path_dir_part(char (&dest)[N], const char* path) {
  return path_dir_part(dest, N, path);
}
template <size_t N>
size_t base_name(char (&dest)[N], const char* name) {
  return base_name(dest, N, name);
}

}  // namespace krf

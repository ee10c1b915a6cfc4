/*
 * Owns the one table of entries: a function-local static holds the memory, and file_list.entries
 * only borrows it.
 */
#include "files/file_list.hpp"

#include <memory>
#include <new>

namespace krf {

FileList file_list;

namespace {
std::unique_ptr<FileEntry[]>& storage() {
  static std::unique_ptr<FileEntry[]> entries;
  return entries;
}
}  // namespace

bool file_list_reserve() {
  if (!storage()) storage().reset(new (std::nothrow) FileEntry[kFileListCapacity]);
  file_list.entries = storage().get();
  return file_list.entries != nullptr;
}

// Keeps the memory and resets every entry, so the entries pointer stays valid.
void file_list_reset() {
  file_list.count = file_list.first_directory = file_list.first_drive = 0;
  if (file_list.entries)
    for (int i = 0; i < kFileListCapacity; ++i) file_list.entries[i] = FileEntry{};
}

}  // namespace krf

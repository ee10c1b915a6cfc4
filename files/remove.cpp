#include "files/remove.hpp"

#include <cstring>
#include <string>

#include "files/directory.hpp"
#include "files/file_list.hpp"
#include "files/wipe.hpp"
#include "platform/dos_file.hpp"
#include "ui/keys.hpp"
#include "ui/message_box.hpp"

namespace krf {

namespace {

// The marker in place of the name, dashes over the date, size and times.
void mark_removed(FileEntry& e, const char* marker) {
  std::memcpy(e.line, marker, 12);
  e.line[12] = e.line[13] = ' ';
  std::memset(e.line + 14, '-', kFileLineWidth - 14);
  e.line[kFileLineWidth] = '\0';
  e.size = 0;
  e.prop_seconds = e.des_seconds = 0;
  e.dos_date = 0;
  e.tagged = 0;
}

// Removes one entry's file -- the host file the entry was bound to when the
// directory was read, and only while its name still leads there; false
// (after the report) when it could not be.
bool remove_one(const char* directory, FileEntry& e, bool wipe) {
  char name[13];
  entry_name(e, name);
  std::string path = directory;
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  path += name;
  ChosenFile file = e.file;
  if (!file.bound()) dos_choose(path, file);  // an entry not read from a directory
  file.dos_path = path;
  const bool done = wipe ? wipe_chosen(file) == 1 : dos_delete_chosen(file) == DosErr::ok;
  if (!done) {
    beep();
    report_remove_failed(path.c_str());
    return false;
  }
  mark_removed(e, wipe ? "<--Wiped--> " : "<-Deleted-> ");
  return true;
}

}  // namespace

void report_remove_failed(const char* path) {
  // The line holds 69 characters, 52 of them for the path; a longer path
  // keeps its end, where the file's own name is.
  constexpr size_t kRoom = 52;
  std::string shown = path ? path : "";
  if (shown.size() > kRoom) shown = "..." + shown.substr(shown.size() - (kRoom - 3));
  const std::string first = "Couldn't remove: " + shown;
  const MessageBoxSpec desc{"Remove Stopped!",
                            "",
                            "2",
                            {first.c_str(), "Please check file status.  Is it read only?  Is disk write protected?"}};
  beep();
  message_box(box_ack, 25, 1, 0, nullptr, kNoHelp, desc);
}

void remove_files(const char* directory, int current, int file_count) {
  static const MessageBoxSpec what{
      "What to remove?", "TH", "4", {"T Tagged file(s)", "H Highlighted file", "", "Your choice (T or H)?"}};
  static const MessageBoxSpec method{"Which method?",
                                     "WD",
                                     "4",
                                     {"W Wipe totally (very slow)", "D Delete (very fast)", "",
                                      "Your choice (W or D)?"}};
  const KeyCode scope = message_box(box_option, 25, 1, 0, nullptr, HelpList{1, {kHelpWhatToRemove}}, what);
  if (scope == kKeyEsc) return;
  const KeyCode how = message_box(box_option, 25, 1, 0, nullptr, HelpList{1, {kHelpWhichMethod}}, method);
  if (how == kKeyEsc) return;
  const bool wipe = how == 'W';

  if (file_count > file_list.first_directory) file_count = file_list.first_directory;
  if (scope == 'H') {
    // An entry already removed names no file.
    if (current >= 0 && current < file_count && !entry_removed(file_list.entries[current]))
      remove_one(directory, file_list.entries[current], wipe);
    return;
  }
  for (int i = 0; i < file_count; ++i) {
    FileEntry& e = file_list.entries[i];
    if (!e.tagged || entry_removed(e)) continue;
    if (!remove_one(directory, e, wipe)) return;
  }
}

}  // namespace krf

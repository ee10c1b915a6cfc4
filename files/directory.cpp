/*
 * Fills file_list from one directory and leads the user from directory to directory until a file
 * is picked. browse_directory expands path and mask into drive, directory, name and extension,
 * then loops: read_directory rebuilds the table, show_file_list returns an index, and comparing it
 * with first_drive and first_directory decides whether to switch drives, change directory or
 * return a file. read_directory must therefore add files, directories and drives in that order and
 * set each boundary as a group ends. drive_specs and set_up persist between calls, so a drive
 * chosen again resumes where it was left. Failures and Esc come back through cancel_flag.
 */
#include "files/directory.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "common/posix_file.hpp"
#include "config/operation_state.hpp"
#include "files/browser.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_find.hpp"
#include "platform/dos_names.hpp"
#include "platform/paths.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/message_box.hpp"
#include "ui/services.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

char drive_specs[26][kDriveSpecField];

namespace {

// Set once drive_specs is filled; until then browse_directory runs first_call_set_up.
bool set_up = false;

constexpr uint8_t kFindDirectories = 0x31;  // adds directories that are not hidden

void copy_field(char* dest, size_t size, const std::string& text) {
  // Longer text is cut to size - 1 characters. size must be at least 1, since 0 would wrap around.
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// A directory or drive entry: the text, upper-cased, blank-padded to 74.
void add_other_entry(const char* text) {
  // The caller must have checked that count is below kFileListCapacity. Only the line is written
  // here; tag, size and date keep the zeros from clear_file_list.
  FileEntry& e = file_list.entries[file_list.count++];
  char buf[kFileLineWidth + 1];
  std::snprintf(buf, sizeof buf, "%s", text);
  upcase_ascii(buf);
  const size_t n = std::strlen(buf);
  std::memcpy(e.line, buf, n);
  std::memset(e.line + n, ' ', kFileLineWidth - n);
  e.line[kFileLineWidth] = '\0';
}

void first_call_set_up(const char* mask) {
  // For drives from C on, a letter and colon without a backslash, such as "C:*.*", expands to that
  // drive's current directory. A drive that cannot be expanded keeps an empty spec.
  for (int d = 0; d < 26; ++d) {
    const char letter = char('A' + d);
    drive_specs[d][0] = '\0';
    std::string search;
    if (d < 2) {
      // The floppy drives are never touched here.
      search = std::string(1, letter) + ":\\" + mask;
    } else if (dos_full_path(std::string(1, letter) + ":" + mask, search) != DosErr::ok) {
      continue;
    }
    // A spec that does not fit is left empty, because a cut one would name another directory.
    // browse_directory then works the path out when the drive is chosen.
    if (search.size() < kDriveSpecField) copy_field(drive_specs[d], kDriveSpecField, search);
  }
  set_up = true;
}

void drive_not_valid(char letter) {
  char title[] = "Drive  : Not Valid";
  // Index 6 is the second blank after "Drive", so letter Q gives "Drive Q: Not Valid". The title
  // is a local array because a string literal may not be written to.
  title[6] = letter;
  const MessageBoxSpec desc{title, "", "2", {"Can't use the drive you specified!", "Try a different drive."}};
  beep();
  message_box(box_ack, 25, 1, 0, nullptr, kNoHelp, desc);
}

// Drive and directory that no longer fit the 60-character directory field.
void directory_too_long(const std::string& where) {
  std::string shown = where;
  // The end of the path is kept: three dots and the last 57 characters make 60.
  if (shown.size() > 60) shown = "..." + shown.substr(shown.size() - 57);
  const char* lines[] = {"This directory's drive and path are longer than 60 characters:", shown.c_str(),
                         "Krypsafe can't work there.  Choose a directory nearer the root."};
  report_box("Path Too Long", kNoHelp, lines, 3);
}

bool memory_left() {
  // Allocates 8 KB as a trial and releases it on return; nothrow turns a failure into a null
  // pointer instead of an exception.
  std::unique_ptr<char[]> probe(new (std::nothrow) char[8192]);
  return probe != nullptr;
}

}  // namespace

void clear_file_list() {
  if (!file_list.entries) return;
  // Clears the whole table, not just the first count entries, because later writers fill only part
  // of an entry and rely on the rest being blank.
  for (int i = 0; i < kFileListCapacity; ++i) {
    FileEntry& e = file_list.entries[i];
    std::memset(e.line, ' ', kFileLineWidth);
    e.line[kFileLineWidth] = '\0';
    e.tagged = 0;
    e.size = 0;
    e.prop_seconds = e.des_seconds = 0;
    e.dos_date = 0;
    dos_forget(e.file);
  }
  file_list.count = file_list.first_directory = file_list.first_drive = 0;
}

void format_size_column(int64_t size, char (&out)[7]) {
  if (size < 0) size = 0;
  const uint64_t bytes = uint64_t(size);
  static const char kUnits[] = "KMGT";
  // Shifting rounds down: 1023 bytes show as 0K, and 150,000K becomes 146M. The cap after the loop
  // keeps the figure to five digits, so the text fills exactly the six characters that
  // make_file_line copies.
  uint64_t figure = bytes >> 10;
  int unit = 0;
  while (figure > 99999 && unit < 3) {
    figure >>= 10;
    ++unit;
  }
  if (figure > 99999) figure = 99999;
  std::snprintf(out, sizeof out, "%5u%c", unsigned(figure), kUnits[unit]);
}

void make_file_line(FileEntry& e, const char* name, uint16_t dos_date, int64_t size) {
  std::memset(e.line, ' ', kFileLineWidth);
  e.line[kFileLineWidth] = '\0';
  // 12 characters hold a full DOS name: eight, a dot and three.
  const size_t n = std::min<size_t>(12, std::strlen(name));
  std::memcpy(e.line, name, n);
  char date[16];
  // Taking each part modulo 100 keeps the text at eight characters, the number copied to columns
  // 14-21.
  std::snprintf(date, sizeof date, "%.2u/%.2u/%.2u", dos_month(dos_date) % 100u, dos_day(dos_date) % 100u,
                dos_year(dos_date) % 100u);
  std::memcpy(e.line + 14, date, 8);
  char column[7];
  format_size_column(size, column);
  std::memcpy(e.line + 24, column, 6);
  e.size = size;
  e.dos_date = dos_date;
}

void entry_name(const FileEntry& e, char (&name)[13]) {
  // On a removed entry this yields the marker text, so callers that need a real name check
  // entry_removed first.
  std::memcpy(name, e.line, 12);
  name[12] = '\0';
  trim_spaces(name);
}

bool entry_removed(const FileEntry& e) {
  // The 12 characters, final blank included, must stay identical to the markers that remove.cpp
  // writes. A DOS file name cannot contain "<", so no real file matches.
  return std::memcmp(e.line, "<--Wiped--> ", 12) == 0 || std::memcmp(e.line, "<-Deleted-> ", 12) == 0;
}

namespace {

// An age file is known by the ending of its host name; its DOS name (an
// alias, as a rule) says nothing.
bool age_file_name(const std::string& host_path) {
  static constexpr std::string_view kAgeSuffix = ".age";
  const std::string name = host_base_name(host_path);
  // The name must be longer than the suffix: "notes.age" passes, a file called just ".age" does
  // not. The comparison is case-sensitive.
  return name.size() > kAgeSuffix.size() && std::string_view(name).substr(name.size() - kAgeSuffix.size()) == kAgeSuffix;
}

}  // namespace

void read_directory(const std::string& drive, const std::string& dir, const std::string& name,
                    const std::string& ext, bool age_files) {
  ScopedUiState saved_ui;
  Window w;
  open_small_box(w, 11, 29, 13, 49, "\x10 Reading \x11", "  Please wait...");
  window_show(w);
  cursor_underline();
  cursor_show();
  video_present(true);

  clear_file_list();
  FileList& list = file_list;

  // One pass over the directory gives both the files and the directories:
  // files are the entries without the directory bit that match the mask,
  // in the order the directory gives them (what a search with attributes
  // 21h finds); directories are searched with "*.*" (attributes 31h).
  std::vector<DosDirEntry> found;
  // The search asks for every name, not the mask, because child directories must be listed
  // whatever the mask and .age files may not match it. The mask is applied per file below.
  dos_list(dos_compose_path({drive, dir, "*", ".*"}), kFindDirectories, found);
  const std::string mask = name + ext;
  for (const DosDirEntry& f : found) {
    // Stopping at 975 leaves 25 of the 1000 slots for directories and drives.
    if (list.count >= kFileListMaxFiles) break;
    // Directories are skipped here and picked up from the same vector in the second loop; hidden,
    // system and volume entries are not listed as files.
    if ((f.attrib & (kDosAttrDirectory | kDosAttrHidden | kDosAttrSystem | kDosAttrVolume)) ||
        !(dos_match(mask, f.name) || (age_files && age_file_name(f.host_path))))
      continue;
    FileEntry& e = list.entries[list.count];
    make_file_line(e, f.name.c_str(), f.stamp.date, f.size);
    // The entry is bound to the host file it shows now: whatever later
    // happens to the name, an action on the entry reaches this file or none.
    e.file.dos_path = dos_compose_path({drive, dir, f.name, ""});
    e.file.host_path = f.host_path;
    e.file.id = f.id;
    ++list.count;
  }
  if (list.count >= kFileListMaxFiles) {
    static const MessageBoxSpec desc{"Directory Too Big",
                                     "",
                                     "3",
                                     {"This directory contains too many files to show.  Break up",
                                      "the directory into several smaller directories with fewer",
                                      "files in each.  Skipping the rest of the forms."}};
    beep();
    message_box(box_ack, 25, 1, 0, nullptr, kNoHelp, desc);
  }
  // The boundary is taken before the first directory is added, since an entry's kind rests on its
  // index alone.
  list.first_directory = list.count;

  char text[kFileLineWidth + 40];
  // The root is the single character "\" and has no parent to offer.
  if (dir.size() > 1 && list.count < kFileListCapacity) {
    std::snprintf(text, sizeof text, "%-12s  <parent directory>", "..");
    add_other_entry(text);
  }
  for (const DosDirEntry& f : found) {
    if (list.count >= kFileListCapacity) break;
    // Names starting with a dot are skipped: the parent already has its own line, and "." would
    // lead nowhere new.
    if (!(f.attrib & kDosAttrDirectory) || f.name.empty() || f.name[0] == '.') continue;
    std::snprintf(text, sizeof text, "%-12.12s  <child directory>", f.name.c_str());
    add_other_entry(text);
  }
  list.first_drive = list.count;

  // Drives are numbered from 1 for A. A drive whose query fails is left out, and drives come last,
  // so they are the first to be dropped when the table is full.
  for (int d = 1; d <= 26 && list.count < kFileListCapacity; ++d) {
    bool remote = false;
    if (dos_drive_remote(d, remote) != DosErr::ok) continue;
    const char letter = char('A' + d - 1);
    const char drive_name[3] = {letter, ':', '\0'};
    std::snprintf(text, sizeof text, "%-12s  <DRIVE %c:>%s", drive_name, letter,
                  remote ? "  !! Network Drive !!" : "");
    add_other_entry(text);
  }

  window_hide(w);
  window_close(w);
}

int browse_directory(char mode, const char* mask, char* path, char* chosen) {
  // Emptied first, so every early return and cancel leaves "" in chosen.
  chosen[0] = '\0';
  if (!set_up || !file_list.entries) {
    if (!file_list_reserve()) {
      out_of_memory_box();
      cancel_flag = 1;
      return 0;
    }
    if (!set_up) first_call_set_up(mask);
  }

  char joined[kDosMaxPath + 1];
  std::string full;
  const DosErr expanded = join_path(joined, path, mask) ? dos_full_path(joined, full) : DosErr::path_not_found;
  if (expanded == DosErr::invalid_drive) {
    // Clearing bit 0x20 upper-cases an ASCII letter ('c' 0x63 becomes 'C' 0x43). A path without a
    // drive is reported under the current drive, numbered here from 0 for A.
    drive_not_valid(path[0] && path[1] == ':' ? char(path[0] & ~0x20) : char('A' + dos_get_drive()));
    cancel_flag = 1;
    return 0;
  }
  if (expanded != DosErr::ok) {
    // Too long to be a path at all.
    directory_too_long(std::string(path) + "\\" + mask);
    cancel_flag = 1;
    return 0;
  }
  DosPathParts parts = dos_split_path(full);
  upcase_ascii(parts.drive.data());
  {
    bool remote = false;
    // The drive part must be exactly a letter and a colon before its letter is turned into a
    // number.
    if (parts.drive.size() != 2 || dos_drive_remote(parts.drive[0] - 'A' + 1, remote) != DosErr::ok) {
      drive_not_valid(parts.drive.empty() ? ' ' : parts.drive[0]);
      cancel_flag = 1;
      return 0;
    }
  }

  std::string previous_dir;  // where to go back to when a choice leads too deep
  for (;;) {
    std::string where = parts.drive + parts.dir;
    // The extra 1 is the NUL, so 60 characters pass and 61 do not.
    if (where.size() + 1 > kBrowseDirField) {
      directory_too_long(where);
      // On the first pass, or just after a change of drive, there is no directory to return to, so
      // the call ends as cancelled.
      if (previous_dir.empty()) {
        cancel_flag = 1;
        return 0;
      }
      parts.dir = previous_dir;
      where = parts.drive + parts.dir;
    }
    read_directory(parts.drive, parts.dir, parts.name, parts.ext, mode == 'D');
    // Written before the list is shown, so path names the directory last read even when the user
    // then presses Esc.
    copy_field(path, kBrowseDirField, where);
    if (!memory_left()) {
      out_of_memory_box();
      cancel_flag = 1;
      return 0;
    }

    // show_file_list only ever sets this flag, so a value left from before would look like Esc.
    cancel_flag = 0;
    const int index = show_file_list(file_list.count, mode, path);
    if (cancel_flag) return index;

    const FileEntry& e = file_list.entries[index];
    previous_dir = parts.dir;
    // Drives must be tested first, because their indices also lie above first_directory.
    if (index >= file_list.first_drive) {
      const int current = parts.drive[0] - 'A';
      // Remembers directory and mask of the drive being left, for example "C:\DOCS\*.*". This
      // happens before the lookup below, so choosing the same drive again rereads the same
      // directory.
      const std::string search = dos_compose_path(parts);
      if (current >= 0 && current < 26 && search.size() < kDriveSpecField)
        copy_field(drive_specs[current], kDriveSpecField, search);
      const char letter = char(e.line[0] & ~0x20);
      const int chosen_drive = letter - 'A';
      std::string next = chosen_drive >= 0 && chosen_drive < 26 ? drive_specs[chosen_drive] : "";
      if (next.empty()) {
        // A drive not known at the first call: its current directory now.
        const std::string mask_part = parts.name + parts.ext;
        if (dos_full_path(std::string(1, letter) + ":" + mask_part, next) != DosErr::ok)
          next = std::string(1, letter) + ":\\" + mask_part;
      }
      // All parts are replaced, the mask too, so each drive comes back with the mask stored in its
      // own spec.
      parts = dos_split_path(next);
      upcase_ascii(parts.drive.data());
      if (parts.dir.empty()) parts.dir = "\\";
      previous_dir.clear();  // a new drive: nowhere to go back to on it
      continue;
    }
    if (index >= file_list.first_directory) {
      if (e.line[0] == '.' && e.line[1] == '.') {
        std::string d = parts.dir;
        // The final backslash goes first, or the search would find that one. "\DOCS\OLD\" becomes
        // "\DOCS\OLD" and is cut to "\DOCS\"; "\DOCS\" ends at "\".
        if (d.size() > 1 && d.back() == '\\') d.pop_back();
        const size_t cut = d.find_last_of('\\');
        parts.dir = cut == std::string::npos ? "\\" : d.substr(0, cut + 1);
      } else {
        char child[13];
        entry_name(e, child);
        // The directory keeps its final backslash, which the next append and the parent step
        // depend on. Its length is checked at the top of the loop.
        parts.dir += child;
        parts.dir += '\\';
      }
      continue;
    }
    char name[13];
    entry_name(e, name);
    // Drive and directory take at most 60 characters and the name 12, so the path fits the 100
    // bytes the caller must supply.
    copy_field(chosen, kChosenPathField, dos_compose_path({parts.drive, parts.dir, name, ""}));
    return index;
  }
}

void directory_reset() {
  // The next browse_directory fills drive_specs afresh from its own mask; the file_list table is
  // left as it is.
  set_up = false;
  std::memset(drive_specs, 0, sizeof drive_specs);
}

}  // namespace krf

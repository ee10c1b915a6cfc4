#include "files/batch.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "config/config_record.hpp"
#include "config/operation_state.hpp"
#include "engine/engine.hpp"
#include "engine/entry_checks.hpp"
#include "engine/setup_forms.hpp"
#include "files/file_list.hpp"
#include "files/wipe.hpp"
#include "platform/dos_drives.hpp"
#include "platform/paths.hpp"
#include "ui/keys.hpp"
#include "ui/message_box.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

constexpr uint16_t kHelpBatch = 352;

// The file entries among the first `limit` entries of the list.
int file_entries(int limit) {
  if (!file_list.entries) return 0;
  return std::clamp(limit, 0, int(std::min(file_list.first_directory, file_list.count)));
}

// A sum of estimates with a fifth added when it is above 0, kept within
// the 32-bit result.
int32_t with_a_fifth(int64_t sum) {
  if (sum > 0) sum += sum / 5;
  return int32_t(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

// Which direction a batch runs in: the strings and the fields it uses.
struct Direction {
  char mode;
  const char* title;
  const char* announce;
  int (*setup)();
  char* source_dir;
  char* source_name;
  ChosenFile* source;
  const char* wipe_setting;
};

Direction encrypting() {
  OperationState& s = operation_state;
  return {'E', "\x10 Encrypt Status \x11", "\n Encrypting file %d of %d", &encrypt_tagged_setup,
          s.encrypt_source_dir, s.encrypt_source_name, &s.encrypt_source, &s.wipe_after_encrypt};
}

Direction decrypting() {
  OperationState& s = operation_state;
  return {'D', "\x10 Decrypt Status \x11", "\n Decrypting file %d of %d", &decrypt_tagged_setup,
          s.decrypt_source_dir, s.decrypt_source_name, &s.decrypt_source, &s.wipe_after_decrypt};
}

// The name an entry's line shows; false when it shows none.
bool entry_name(const FileEntry& e, char (&name)[kNameField]) {
  const size_t length = strnlen(e.line, kNameField - 1);
  std::memcpy(name, e.line, length);
  name[length] = '\0';
  trim_spaces(name);
  return name[0] != '\0';
}

// What the batch hands each of its runs: the outputs written so far and
// every tagged file, read or still to be read.
void gather_sources(BatchFiles& batch, int files, const char* source_dir) {
  for (int i = 0; i < files; ++i) {
    const FileEntry& e = file_list.entries[i];
    if (!e.tagged) continue;
    ChosenFile file = e.file;
    char name[kNameField], source[kDosMaxPath + 1];
    if (!file.bound() && entry_name(e, name) && join_path(source, source_dir, name)) dos_choose(source, file);
    if (file.id.known()) batch.sources.push_back(file.id);
  }
}

// Prints a line of the status window, whatever window the last step left
// current.
void status_line(Window& w, const char* format, int n, int total) {
  window_select(&w);
  screen_printf(format, n, total);
  video_present();
}

// The loop shared by both directions: every tagged file entry in list
// order, stopping at the first step that fails.
int run_tagged(const Direction& d, int entry_count) {
  const int total = count_tagged();
  int counter = 1;
  ScopedUiState saved_ui;
  Window status;
  window_open(status, 0, 25, 2, 55, open_plain, frame_double,
              make_attr(config.secondary_background, config.border_text_color),
              make_attr(config.secondary_background, config.main_text_color));
  window_set_title(status, d.title);
  cursor_hide();

  // The tagged-file form, once; Esc there ends the batch before any file
  // is touched.  Accepted, the status window opens on the first file.
  const auto set_up_batch = [&] {
    if (!d.setup()) return false;
    window_show(status);
    status_line(status, d.announce, 1, total);
    return true;
  };

  const bool encrypt = d.mode == 'E';
  const int files = file_entries(entry_count);
  BatchFiles batch;
  batch.next_free_name = encrypt;
  gather_sources(batch, files, d.source_dir);
  bool set_up = false;
  int result = 1;
  for (int i = 0; i < files && result; ++i) {
    const FileEntry& e = file_list.entries[i];
    if (!e.tagged) continue;

    // Decryption asks for its settings before the first file is looked for.
    if (!encrypt && !set_up && !(set_up = set_up_batch())) {
      result = 0;
      break;
    }

    char name[kNameField];
    entry_name(e, name);
    std::snprintf(d.source_name, kNameField, "%s", name);
    char source[kDosMaxPath + 1] = {};
    // The entry's own host file, bound when the directory was read: it must
    // still be there under its name.
    ChosenFile file = e.file;
    if (!file.bound() && name[0] && join_path(source, d.source_dir, name)) dos_choose(source, file);
    if (!name[0] || !join_path(source, d.source_dir, name) || !dos_chosen_present(file)) {
      // A path too long to join is reported by what it would have been.
      if (!source[0]) std::snprintf(source, sizeof source, "%s\\%s", d.source_dir, name);
      report_file_not_found(source);
      result = 0;
      break;
    }

    if (encrypt && !set_up && !(set_up = set_up_batch())) {
      result = 0;
      break;
    }

    status_line(status, d.announce, counter, total);
    ++counter;

    file.dos_path = source;
    *d.source = file;
    operation_state.mode = d.mode;
    RunRecord ran;
    if (!run_file_operation(&batch, &ran)) {
      result = 0;
      break;
    }
    if (*d.wipe_setting == 'Y' && !wipe_run_source(ran)) result = 0;
  }

  window_hide(status);
  window_close(status);
  return result;
}

}  // namespace

int count_tagged() {
  int n = 0;
  const int files = file_entries(file_list.count);
  for (int i = 0; i < files; ++i)
    if (file_list.entries[i].tagged) ++n;
  return n;
}

int32_t total_prop_time() {
  int64_t sum = 0;
  const int files = file_entries(file_list.count);
  for (int i = 0; i < files; ++i)
    if (file_list.entries[i].tagged) sum += file_list.entries[i].prop_seconds;
  return with_a_fifth(sum);
}

int32_t total_des_time() {
  int64_t sum = 0;
  const int files = file_entries(file_list.count);
  for (int i = 0; i < files; ++i)
    if (file_list.entries[i].tagged) sum += file_list.entries[i].des_seconds;
  return with_a_fifth(sum);
}

int32_t total_age_time() {
  int64_t sum = 0;
  const int files = file_entries(file_list.count);
  for (int i = 0; i < files; ++i)
    if (file_list.entries[i].tagged) sum += file_list.entries[i].age_seconds;
  return with_a_fifth(sum);
}

int confirm_batch() {
  const int64_t prop = total_prop_time();
  const int64_t des = total_des_time();
  const int64_t age = total_age_time();
  char count_line[64], prop_line[80], prop_plus_line[80], des_line[80], des_cbc_line[80], age_line[80];
  std::snprintf(count_line, sizeof count_line, "You have tagged %d file(s).", count_tagged());
  std::snprintf(prop_line, sizeof prop_line, "Total encryption/decryption time for Prop:  %" PRId64 " sec", prop);
  // Prop+ takes a fifth longer than Prop, DES+CBC a tenth longer than DES,
  // both truncated.
  std::snprintf(prop_plus_line, sizeof prop_plus_line, "Total encryption/decryption time for Prop+:  %" PRId64 " sec",
                prop * 12 / 10);
  std::snprintf(des_line, sizeof des_line, "Total encryption/decryption time for DES:  %" PRId64 " sec", des);
  std::snprintf(des_cbc_line, sizeof des_cbc_line, "Total encryption/decryption time for DES+CBC:  %" PRId64 " sec",
                des * 11 / 10);
  std::snprintf(age_line, sizeof age_line, "Total encryption/decryption time for age:  %" PRId64 " sec", age);
  const MessageBoxSpec desc{"Multiple File Operation",
                            "",
                            "9",
                            {count_line, "", prop_line, prop_plus_line, des_line, des_cbc_line, age_line, "",
                             "OK to encrypt/decrypt them in a batch mode"}};
  return message_box(box_yes_no, 25, 1, 0, nullptr, HelpList{1, {kHelpBatch}}, desc) == 'Y' ? 1 : 0;
}

int encrypt_tagged(int entry_count) { return run_tagged(encrypting(), entry_count); }

int decrypt_tagged(int entry_count) { return run_tagged(decrypting(), entry_count); }

}  // namespace krf

#include "engine/engine.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "config/config_record.hpp"
#include "filerun/crew.hpp"
#include "engine/engine_tuning.hpp"
#include "cipher/file_format.hpp"
#include "config/operation_state.hpp"
#include "common/secure_clear.hpp"
#include "engine/timing.hpp"
#include "ui/key_input.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_file.hpp"
#include "platform/dos_names.hpp"
#include "platform/dos_pending.hpp"
#include "platform/paths.hpp"
#include "ui/keys.hpp"
#include "ui/line_edit.hpp"
#include "ui/message_box.hpp"
#include "ui/window.hpp"

namespace krf {

EngineTuning engine_tuning;

namespace {

constexpr uint16_t kHelpRun = 150;
constexpr uint16_t kHelpOverwrite = 110;
constexpr uint16_t kHelpIdentical = 320;
constexpr uint16_t kHelpWriteFailure = 330;

// Records go through the engine a block at a time (one read, then one write
// per part); the transform of a block is shared out part by part, and the
// keyboard is looked at between parts.
constexpr size_t kBlockChunks = 1024;
constexpr size_t kPartChunks = 64;

constexpr size_t kPathSize = kDosMaxPath + 1;
constexpr int kBarWidth = 50;
constexpr size_t kFileNameLine = 65;  // "File Name: " and the path from column 12
constexpr size_t kFileNameRoom = kFileNameLine - 11;

const char kPressAnyKey[] = "\n\n Press any key to continue.";

const MessageBoxSpec kAbandonBox{"Abandon operation?", "", "1", {"OK to abandon encryption/decryption"}};
const MessageBoxSpec kCorruptedBox{
    "File Corrupted", "yYnN", "2", {"File is not the same as when it was", "encrypted. Proceed anyways"}};

void set_help(uint16_t topic) { help_context_set(1, &topic); }

// A box whose first line names a file: "File Name: " and the path, cut to
// what fits the 65-character line.
void file_box(const char* title, const char* path, const char* text, uint16_t topic) {
  char line[kFileNameLine + 1];
  std::memset(line, ' ', kFileNameLine);
  line[kFileNameLine] = '\0';
  std::memcpy(line, "File Name: ", 11);
  std::memcpy(line + 11, path, strnlen(path, kFileNameRoom));
  const MessageBoxSpec desc{title, "", "2", {line, text}};
  const HelpList help{1, {topic}};
  beep();
  message_box(box_ack, 25, 1, 0, nullptr, help, desc);
}

void identical_names_box(const char* path) {
  file_box("Identical File Names", path, "Error!  Both the input and output files can't have the same name!",
           kHelpIdentical);
}

void write_failure_box(const char* path) {
  file_box("Couldn't Write File", path, "Error!  Could not write the output file.  Please recheck system!",
           kHelpWriteFailure);
}

void read_failure_box(const char* path) {
  file_box("Couldn't Read File", path, "Error!  Could not read the input file.  Please recheck system!",
           kHelpWriteFailure);
}

bool ask_yes(const MessageBoxSpec& desc) { return message_box(box_yes_no, 25, 1, 0, nullptr, kNoHelp, desc) == 'Y'; }

// Ends a run in the progress window: the lines, the beep, the key wait.
// False, for the step that refused.
bool refuse_in_window(std::string_view lines) {
  cursor_show();
  beep();
  screen_write(lines);
  screen_write(kPressAnyKey);
  get_key();
  return false;
}

// Two DOS paths that reach the same host file (through an alias, "." or a
// link) are the same file as much as two equal strings are.
bool same_file(const char* a, const char* b) {
  std::string ha, hb;
  if (dos_resolve(a, ha) != DosErr::ok || dos_resolve(b, hb) != DosErr::ok) return false;
  struct stat sa, sb;
  if (::stat(ha.c_str(), &sa) != 0 || ::stat(hb.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int decimal_digits(uint64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Places of the widest chunk size, 2048.
constexpr int kSizeWidth = 4;

struct Spot {
  int row = 0, column = 0;
};

Spot here(const Window& w) { return {w.cursor_row, w.cursor_column}; }

// The progress part of the window: three numbers and the bar, shown as of the
// last chunk handled.
struct Progress {
  Window* w = nullptr;
  uint64_t length = 0;  // what `done` counts up to
  int64_t estimate = 0;
  Spot time_spot, block_spot, size_spot, bar_spot;
  int bar_shown = 0;
  uint64_t done_before = 0;  // done before the chunk last handled
  uint64_t done = 0;
  uint64_t chunk_number = 0;  // 1-based, of the chunk last handled
  size_t chunk_bytes = 0;

  void layout(const char* source, const char* dest) {
    const uint64_t blocks = (length + kChunkSize - 1) / kChunkSize;
    // The widest block number shown: a length that is a whole number of
    // chunks ends with an empty record, one more than `blocks` counts.
    const uint64_t last_block = length / kChunkSize + 1;
    screen_printf("\n Source: %s", source);
    screen_printf("\n Destination: %s", dest);
    screen_printf("\n File blocks: %" PRIu64 "  (%" PRIu64 " bytes)", blocks, length);
    const Spot blocks_end = here(*w);
    screen_write("\n On block: ");
    block_spot = here(*w);
    // Room for the block number: five places, more for a file of more blocks.
    screen_write(std::string(size_t(std::max(5, decimal_digits(last_block))), ' '));
    screen_write("Block size: ");
    size_spot = here(*w);
    // The times stand at column 38, further right only where they would
    // otherwise meet the byte count or the widest chunk size: one blank
    // before them at least.
    const int column = std::max({38, blocks_end.column + 1, size_spot.column + kSizeWidth + 1});
    window_set_cursor(*w, blocks_end.row, column);
    screen_printf("Estimated time: %" PRId64 " seconds", estimate);
    window_set_cursor(*w, block_spot.row, column);
    screen_write("Time left: ");
    time_spot = here(*w);
    window_set_cursor(*w, block_spot.row, block_spot.column);
    screen_printf("\n\n %cDone ", '%');
    bar_spot = here(*w);
    screen_write(std::string(kBarWidth, '\xB0'));
    screen_printf("\n       0%c                     50%c                      100%c", '%', '%', '%');
  }

  void at(const Spot& s) { window_set_cursor(*w, s.row, s.column); }

  void show() {
    const uint64_t before = std::min(done_before, length), now = std::min(done, length);
    const int64_t passed = length ? int64_t(double(before) / double(length) * double(estimate)) : 0;
    at(time_spot);
    screen_printf("%" PRId64 " seconds    ", estimate - passed);
    at(block_spot);
    screen_printf("%" PRIu64, chunk_number);
    at(size_spot);
    screen_printf("%-*zu", kSizeWidth, chunk_bytes);
    const int filled = length ? int(now * kBarWidth / length) : 0;
    if (filled > bar_shown) {
      at(bar_spot);
      screen_write(std::string(size_t(filled - bar_shown), '\xDB'));
      bar_spot = here(*w);
      bar_shown = filled;
    }
  }

  void success() {
    at(time_spot);
    screen_write("0 seconds   ");
    at(bar_spot);
    screen_write("\n\n\n                  *** Operation successful! ***");
  }
};

// One block of records on its way through: what was read, what is written.
struct Block {
  std::unique_ptr<uint8_t[]> in, out;
  std::unique_ptr<ChunkCheck[]> checks;
  size_t in_length = 0;
  bool at_end = false;
  size_t records = 0;
  bool read_failed = false;
  CrewJob job;
};

enum class Outcome { done, abandoned, read_failed, write_failed };

// The chunk loop.  While the caller writes one block, the worker reads the
// next and starts on its transform, which the caller then joins.  The
// records come back in order -- questions, writes, progress and the abandon
// check -- as if they were done one chunk at a time.
class Pump {
 public:
  Pump(bool encrypting, uint8_t level, const KeyContext& body, DosFile& source, DosFile& output,
       Progress& progress)
      : encrypting_(encrypting), level_(level), body_(body), source_(source), output_(output), progress_(progress) {}

  // False when the buffers could not be had.
  bool allocate() {
    const size_t size = kBlockChunks * kRecordSize + 2;
    for (Block& b : blocks_) {
      b.in.reset(new (std::nothrow) uint8_t[size]);
      b.out.reset(new (std::nothrow) uint8_t[size]);
      b.checks.reset(new (std::nothrow) ChunkCheck[kBlockChunks + 1]);
      if (!b.in || !b.out || !b.checks) return false;
      b.job.first = [this, &b] { return read(b); };
      b.job.run = [this, &b](size_t part) { transform(b, part); };
    }
    return true;
  }

  Outcome run() {
    Block* current = &blocks_[0];
    Block* next = &blocks_[1];
    crew_.post(current->job);
    for (;;) {
      crew_.help(current->job, [this] { poll_keys(); });
      if (current->read_failed) return Outcome::read_failed;
      const bool more = !current->at_end;
      if (more) crew_.post(next->job);  // the worker reads and starts on the next block
      const Outcome o = emit(*current);
      if (o != Outcome::done || !more) {
        if (more) crew_.help(next->job, nullptr, true);
        return o;
      }
      std::swap(current, next);
    }
  }

 private:
  // The first step of a block's job: fills it from the source and gives the
  // number of parts.  Runs on the worker while the caller writes the block
  // before.
  size_t read(Block& b) {
    const size_t cap = kBlockChunks * (encrypting_ ? kChunkSize : kRecordSize);
    size_t got = 0;
    b.read_failed = dos_read(source_, b.in.get(), cap, got) != DosErr::ok;
    if (b.read_failed) got = 0;
    b.in_length = got;
    b.at_end = got < cap;
    b.records = b.read_failed ? 0
                : encrypting_ ? got / kChunkSize + (b.at_end ? 1 : 0)
                              : chunk_record_count(got, b.at_end);
    return (b.records + kPartChunks - 1) / kPartChunks;
  }

  void transform(Block& b, size_t part) {
    const size_t first = part * kPartChunks, end = std::min(first + kPartChunks, b.records);
    const bool last = b.at_end && end == b.records;
    if (encrypting_) {
      const size_t from = first * kChunkSize, to = std::min(end * kChunkSize, b.in_length);
      encipher_chunks(level_, body_, b.in.get() + from, to - from, last, b.out.get() + first * kRecordSize);
    } else {
      const size_t from = first * kRecordSize, to = std::min(end * kRecordSize, b.in_length);
      decipher_chunks(level_, body_, b.in.get() + from, to - from, last, b.out.get() + first * kChunkSize,
                      b.checks.get() + first);
    }
  }

  void poll_keys() {
    if (!key_seen_ && key_available()) key_seen_ = true;
  }

  // Plaintext bytes of record i of a block, and where its output ends.
  size_t chunk_length(const Block& b, size_t i) const {
    if (!encrypting_) return b.checks[i].length;
    const size_t from = i * kChunkSize;
    return std::min(kChunkSize, b.in_length - from);
  }
  size_t output_end(const Block& b, size_t i) const {
    return encrypting_ ? i * kRecordSize + 2 + chunk_length(b, i) : i * kChunkSize + chunk_length(b, i);
  }
  size_t output_start(size_t i) const { return i * (encrypting_ ? kRecordSize : kChunkSize); }

  // Writes the output of records [from, to).
  bool write(const Block& b, size_t from, size_t to) {
    if (to <= from) return true;
    const size_t start = output_start(from), length = output_end(b, to - 1) - start;
    return dos_write(output_, b.out.get() + start, length) == DosErr::ok;
  }

  void count(const Block& b, size_t i) {
    const size_t n = chunk_length(b, i);
    progress_.done_before = progress_.done;
    progress_.done += encrypting_ ? n : n + b.checks[i].crc_bytes;
    progress_.chunk_number += 1;
    progress_.chunk_bytes = n;
  }

  Outcome emit(const Block& b) {
    for (size_t first = 0; first < b.records; first += kPartChunks) {
      const size_t end = std::min(first + kPartChunks, b.records);
      size_t unwritten = first;
      for (size_t i = first; i < end; ++i) {
        if (!encrypting_ && !b.checks[i].crc_ok()) {
          // The question comes with the damaged chunk on show, before its data
          // is written and after everything ahead of it is.
          if (!write(b, unwritten, i)) return Outcome::write_failed;
          unwritten = i;
          const uint64_t before = progress_.done;
          count(b, i);
          const uint64_t after = progress_.done;
          progress_.done = before;
          progress_.show();
          progress_.done = after;
          if (!ask_yes(kCorruptedBox)) return Outcome::abandoned;
          continue;
        }
        count(b, i);
      }
      if (!write(b, unwritten, end)) return Outcome::write_failed;
      if (engine_tuning.show_progress) progress_.show();
      poll_keys();
      if (key_seen_) {
        key_seen_ = false;
        key_input_flush();
        if (ask_yes(kAbandonBox)) return Outcome::abandoned;
      }
    }
    return Outcome::done;
  }

  bool encrypting_;
  uint8_t level_;
  const KeyContext& body_;
  DosFile& source_;
  DosFile& output_;
  Progress& progress_;
  bool key_seen_ = false;
  Block blocks_[2];
  Crew crew_;
};

int ask_overwrite(char* path, bool& agreed, const char* source = nullptr);

// One encrypt or decrypt run.  It takes what it needs of the operation state
// when it starts -- the mode, the level, the paths and its own copy of the
// key, from which the header key and the body key are made -- and uses only
// that: the screen blanker empties the kept key while a question waits, and
// that must not change a run half way.  The steps run in order; each returns
// false once the run has ended and the user has been told.  Everything a
// step opens closes itself on the way out, and an output never committed
// is removed.
class FileRun {
 public:
  FileRun();
  ~FileRun() { secure_clear(key_, sizeof key_); }
  FileRun(const FileRun&) = delete;
  FileRun& operator=(const FileRun&) = delete;

  bool run();

 private:
  bool open_source();
  bool read_header();
  bool open_output();
  bool write_header();
  bool chunk_loop();
  bool commit();

  bool no_key() { return refuse_in_window("\n No key has been entered!  Aborting operation!"); }

  OperationState& state_ = operation_state;
  const bool encrypting_;
  const uint8_t encrypt_level_;  // also picks the rate of a decryption's estimate
  uint8_t level_ = 0;            // of the chunks: the encrypt level, or the one the header names
  char key_[kKeyFieldSize] = {};
  char source_name_[kNameField] = {};  // as stored in an encrypted file's header
  char decrypt_dest_dir_[kDirField] = {};
  char source_[kPathSize] = {}, dest_[kPathSize] = {};
  Window window_;
  Progress progress_;
  DosFile src_;
  PendingOutput out_;
  EncryptedFileHeader header_;  // deciphered: holds the key, wiped with the run
  KeyContext body_;
  uint64_t counted_ = 0;  // the bytes the progress counts: the source, or the body after the header
};

FileRun::FileRun() : encrypting_(operation_state.mode != 'D'), encrypt_level_(operation_state.encrypt_level) {
  std::memcpy(key_, state_.key, sizeof key_);
  key_[sizeof key_ - 1] = '\0';
  std::memcpy(source_name_, state_.encrypt_source_name, sizeof source_name_);
  source_name_[sizeof source_name_ - 1] = '\0';
  std::memcpy(decrypt_dest_dir_, state_.decrypt_dest_dir, sizeof decrypt_dest_dir_);
  decrypt_dest_dir_[sizeof decrypt_dest_dir_ - 1] = '\0';
  if (encrypting_) {
    join_path(source_, state_.encrypt_source_dir, state_.encrypt_source_name);
    join_path(dest_, state_.encrypt_dest_dir, state_.encrypt_dest_name);
  } else {
    join_path(source_, state_.decrypt_source_dir, state_.decrypt_source_name);
    // The destination comes from the name stored in the header.
  }
}

bool FileRun::run() {
  if (!state_.timing_done) measure_throughput();
  window_open(window_, 5, 4, 19, 75, open_plain, frame_double, attr_window_frame(), attr_window_text());
  window_set_title(window_, encrypting_ ? "\x10 Encrypting File \x11" : "\x10 Decrypting File \x11");
  if (encrypting_ && (std::strcmp(source_, dest_) == 0 || same_file(source_, dest_))) {
    identical_names_box(source_);
    return false;
  }
  window_show(window_);
  cursor_hide();
  progress_.w = &window_;
  if (!open_source()) return false;
  if (!encrypting_ && !read_header()) return false;
  if (!open_output()) return false;
  if (encrypting_ && !write_header()) return false;
  return chunk_loop() && commit();
}

// The source opens, has bytes, and there is a key to use on it.
bool FileRun::open_source() {
  if (dos_open_read(source_, src_) != DosErr::ok)
    return refuse_in_window("\n Unable to open " + std::string(source_) + " \n");
  int64_t length = 0;
  if (dos_file_length(src_, length) != DosErr::ok || length <= 0)
    return refuse_in_window("\n " + std::string(source_) + " is zero length!  Invalid!\n");
  if (!valid_key(key_)) return no_key();
  counted_ = uint64_t(length);
  return true;
}

// Decryption: the header deciphers under the key and passes its checks (or
// the user goes on past a damaged one), the body key is made from it, and
// the name stored in it gives the destination.
bool FileRun::read_header() {
  screen_write("\n Decrypting header from file using your key.");
  cursor_show();
  uint8_t raw[kHeaderSize] = {};
  size_t got = 0;
  const DosErr e = dos_read(src_, raw, kHeaderSize, got);
  const HeaderCheck check = check_header(raw, e == DosErr::ok ? got : 0, key_, header_);
  secure_clear(raw, sizeof raw);
  if (e != DosErr::ok) {
    read_failure_box(source_);
    return false;
  }
  if (!check.key_ok)
    return refuse_in_window(
        "\n Not the same key as used to encrypt the file or"
        "\n file not encrypted!  Aborting decryption operation!");
  if (!prepare_body_key(body_, key_, header_)) return no_key();
  if (!check.crc_ok && !ask_yes(kCorruptedBox)) return false;
  char name[kNameFieldSize] = {};
  if (!header_.source_name(name) || !is_plain_dos_name(name))
    return refuse_in_window(
        "\n The name stored in this file is not a plain DOS file name!"
        "\n Aborting decryption operation!");
  level_ = header_.level();
  state_.decipher_level = level_;
  // A directory and name too long to join leave dest empty: nothing can be
  // created there.
  join_path(dest_, decrypt_dest_dir_, name);
  if (same_file(source_, dest_)) {
    identical_names_box(source_);
    return false;
  }
  counted_ -= kHeaderSize;
  return true;
}

// The output: asked about when a file of that name exists, then written
// under a temporary name that replaces the destination only at the commit.
bool FileRun::open_output() {
  bool agreed = false;
  if (*dest_ && ask_overwrite(dest_, agreed, source_) && output_begin(out_, dest_, agreed) == DosErr::ok) return true;
  return refuse_in_window("\n Unable to create " + std::string(dest_));
}

// Encryption: the header, made from the key, the source's name and date and
// a salt from the clock, is the first thing written; the body key comes
// with it.
bool FileRun::write_header() {
  level_ = encrypt_level_;
  state_.decipher_level = level_;
  cursor_show();
  screen_write("\n Encrypting header for file using your key.");
  DosStamp stamp;
  dos_get_stamp(src_, stamp);
  const DosTime now = dos_get_time();
  const uint8_t salt[4] = {now.hour, now.minute, now.second, now.hundredths};
  uint8_t sent[kHeaderSize];
  if (!make_encrypted_header(level_, source_name_, key_, stamp.date, stamp.time, salt, sent, body_))
    return no_key();
  if (dos_write(out_.file, sent, kHeaderSize) != DosErr::ok) {
    write_failure_box(dest_);
    return false;
  }
  return true;
}

// Every chunk, with the progress on show, the damage questions and the
// abandon check.
bool FileRun::chunk_loop() {
  const float rate = encrypt_level_ == kLevelProp ? state_.prop_rate : state_.des_rate;
  progress_.length = counted_;
  progress_.estimate = estimate_seconds(counted_, rate);
  progress_.layout(source_, dest_);

  Pump chunks(encrypting_, level_, body_, src_, out_.file, progress_);
  if (!chunks.allocate()) {
    out_of_memory_box();
    return false;
  }
  switch (chunks.run()) {
    case Outcome::done:
      return true;
    case Outcome::write_failed:
      write_failure_box(dest_);
      return false;
    case Outcome::read_failed:
      read_failure_box(source_);
      return false;
    case Outcome::abandoned:
      return false;
  }
  return false;
}

// The output, on the disk, takes its name (replacing the file the user
// agreed to erase); a decrypted file gets the source's date back.
bool FileRun::commit() {
  if (!encrypting_) dos_set_stamp(out_.file, DosStamp{header_.source_date(), header_.source_time()});
  if (output_commit(out_) != DosErr::ok) {
    write_failure_box(dest_);
    return false;
  }
  progress_.success();
  if (engine_tuning.final_pause) delay_ticks(50);
  return true;
}

}  // namespace

int run_file_operation() {
  ScopedUiState saved_ui;
  set_help(kHelpRun);
  FileRun run;
  return run.run() ? 1 : 0;
}

namespace {

// Agreeing to erase (Y, or the auto-erase setting) deletes nothing: it lets
// the new output replace the file when the output is complete, so a run that
// fails or stops leaves the old file as it was.  source, when given, is the
// file being read: an edited output path that reaches it is never agreed to
// (Y beeps; the user may change the name or Esc).
int ask_overwrite(char* path, bool& agreed, const char* source) {
  agreed = false;
  if (operation_state.auto_erase_destination == 'Y') {
    agreed = file_exists(path);
    return 1;
  }
  KeyCode answer = 0;
  bool settled = false;
  while (!settled && file_exists(path)) {
    ScopedUiState saved_ui;
    set_help(kHelpOverwrite);
    Window w;
    window_open(w, 9, 0, 15, 79, open_plain, frame_double,
                make_attr(config.secondary_background, config.border_text_color),
                make_attr(config.secondary_background, config.main_text_color));
    window_set_title(w, "\x10 Output file exists! \x11");
    window_show(w);
    screen_printf("\n  OK to erase %s (Y/N)? ", path);
    for (;;) {
      const KeyCode k = get_key_upper();
      if (k == 'Y' && source && same_file(path, source)) {
        beep();
        continue;
      }
      if (k == 'Y') {
        screen_write("Y");
        agreed = true;
        settled = true;
      } else if (k == kKeyEsc) {
        settled = true;
      } else if (k == 'N') {
        screen_write("N");
        screen_write("\n\n  Change the filename or press enter to use the default.  Use F1 for Help!");
        screen_write("\n\n  Output file? ");
        const KeyCode ends[5] = {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter};
        if (line_edit(60, 2, ends, kPathCharacters, path) != kKeyEsc) {
          trim_spaces(path);
          upcase_ascii(path);
        }
      } else {
        beep();
        continue;
      }
      answer = k;
      break;
    }
  }
  return answer == kKeyEsc ? 0 : 1;
}

}  // namespace

int confirm_overwrite(char* path, bool* agreed) {
  bool agreed_here = false;
  const int r = ask_overwrite(path, agreed_here);
  if (agreed) *agreed = agreed_here;
  return r;
}

int make_unique_name(char* dest, const char* source_name, const char* dest_dir) {
  // The base: up to the first period, at most the eight characters of an 8.3 name.
  const size_t base = std::min<size_t>(std::strcspn(source_name, "."), 8);
  dest[0] = '\0';
  if (base == 0) return 0;
  char name[kNameField];
  std::memcpy(name, source_name, base);
  std::memcpy(name + base, ".~", 3);
  char* tail = name + base + 2;
  for (int i = 0; i < 100; ++i) {
    std::snprintf(tail, 3, "%02d", i);
    std::memcpy(dest, name, base + 5);
    if (!file_exists_in(dest_dir, name)) return 1;
  }
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b) {
      std::snprintf(tail, 3, "%c%c", a, b);
      std::memcpy(dest, name, base + 5);
      if (!file_exists_in(dest_dir, name)) return 1;
    }
  return 0;
}

void clear_key() {
  clear_kept_key();
  static const MessageBoxSpec desc{"Erasing Key",
                                   "",
                                   "2",
                                   {"Your key is now protected.  Krypsafe has erased your key.",
                                    "It will not show up on any encrypt or decrypt screens."}};
  message_box(box_ack, 25, 1, 0, nullptr, kNoHelp, desc);
}

}  // namespace krf

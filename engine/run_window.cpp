#include "engine/run_window.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "config/config_record.hpp"
#include "engine/engine_tuning.hpp"
#include "engine/entry_checks.hpp"
#include "engine/timing.hpp"
#include "cipher/age_format.hpp"
#include "cipher/file_format.hpp"
#include "platform/clock.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_names.hpp"
#include "platform/paths.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/line_edit.hpp"
#include "ui/message_box.hpp"
#include "ui/video.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

constexpr uint16_t kHelpRun = 150;
constexpr uint16_t kHelpOverwrite = 110;
constexpr uint16_t kHelpIdentical = 320;
constexpr uint16_t kHelpWriteFailure = 330;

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

int decimal_digits(uint64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Places of the widest chunk size, 2048; of an age chunk, 65536.
constexpr int kSizeWidth = 4;
constexpr int kAgeSizeWidth = 5;

struct Spot {
  int row = 0, column = 0;
};

Spot here(const Window& w) { return {w.cursor_row, w.cursor_column}; }

// The progress lines of the window: three numbers and the bar, shown as of
// the last chunk handled.  The window calls a chunk a block ("File blocks",
// "On block", "Block size"): those are its words on the screen, and the
// spots named after them (block_spot, blocks_end); here a chunk is a chunk.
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
  // The format's chunks: krf's 2048 bytes, or age's 64 KiB (as counted in
  // the length: plaintext, or sealed with its tag); the size shown is at
  // most a whole chunk of plaintext, in size_width places.
  uint64_t chunk_size = kChunkSize;
  size_t size_cap = kChunkSize;
  int size_width = kSizeWidth;

  void age_chunks(bool sealed) {
    chunk_size = sealed ? age::kSealedChunkSize : age::kPlainChunkSize;
    size_cap = age::kPlainChunkSize;
    size_width = kAgeSizeWidth;
  }

  void layout(const char* source, const char* dest) {
    const uint64_t chunks = (length + chunk_size - 1) / chunk_size;
    // The widest chunk number shown: a length that is a whole number of
    // chunks ends with an empty record, one more than `chunks` counts.
    const uint64_t last_chunk = length / chunk_size + 1;
    screen_printf("\n Source: %s", source);
    screen_printf("\n Destination: %s", dest);
    screen_printf("\n File blocks: %" PRIu64 "  (%" PRIu64 " bytes)", chunks, length);
    const Spot blocks_end = here(*w);
    screen_write("\n On block: ");
    block_spot = here(*w);
    // Room for the chunk number: five places, so that up to four digits
    // leave a blank before "Block size"; a file of more chunks gets the room
    // of its widest number and the blank after it.
    screen_write(std::string(size_t(std::max(5, decimal_digits(last_chunk) + 1)), ' '));
    screen_write("Block size: ");
    size_spot = here(*w);
    // The times stand at column 38, further right only where they would
    // otherwise meet the byte count or the widest chunk size: one blank
    // before them at least.  Where the numbers of a large file leave them
    // too little room before the window's edge, they take two rows of their
    // own below the block number instead, the rest of the window two rows
    // lower: nothing is ever wrapped onto the row below.
    const int column = std::max({38, blocks_end.column + 1, size_spot.column + size_width + 1});
    // The wider of "Estimated time: N seconds" and "Time left: N seconds"
    // with the blanks that wipe a shorter number.
    const int digits = decimal_digits(uint64_t(std::max<int64_t>(estimate, 0)));
    const int time_room =
        std::max(int(std::strlen("Estimated time:  seconds")), int(std::strlen("Time left:  seconds    "))) + digits;
    if (column + time_room <= w->interior_columns()) {
      window_set_cursor(*w, blocks_end.row, column);
      screen_printf("Estimated time: %" PRId64 " seconds", estimate);
      window_set_cursor(*w, block_spot.row, column);
      screen_write("Time left: ");
      time_spot = here(*w);
      window_set_cursor(*w, block_spot.row, block_spot.column);
    } else {
      window_set_cursor(*w, block_spot.row, block_spot.column);
      screen_printf("\n Estimated time: %" PRId64 " seconds", estimate);
      screen_write("\n Time left: ");
      time_spot = here(*w);
    }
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
    screen_printf("%-*zu", size_width, std::min(chunk_bytes, size_cap));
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

// The question about an existing output, in its window; the user may agree
// to erase it (Y), edit the path (N) or give up (Esc).  host_name, when it
// differs from the path's own name, is the file that would be replaced; it
// stands in the window's bottom frame.  refuse_yes: Y only beeps (the path
// leads to the file being read).
KeyCode overwrite_question(char* path, const std::string& host_name, bool refuse_yes) {
  ScopedUiState saved_ui;
  set_help(kHelpOverwrite);
  Window w;
  window_open(w, 9, 0, 15, 79, open_plain, frame_double,
              make_attr(config.secondary_background, config.border_text_color),
              make_attr(config.secondary_background, config.main_text_color));
  window_set_title(w, "\x10 Output file exists! \x11");
  window_name_host_file(w, path, host_name, "That is the file: ");
  window_show(w);
  screen_printf("\n  OK to erase %s (Y/N)? ", path);
  bool told = false;
  for (;;) {
    const KeyCode k = get_key_upper();
    if (k == 'Y' && refuse_yes) {
      beep();
      // Said once, on the row the new name's question would take, and the
      // cursor back after the question.
      if (!told) {
        told = true;
        const Spot question = here(w);
        window_set_cursor(w, 3, 0);
        screen_write("  This run reads that file: not erased.  N gives another name, Esc stops.");
        window_set_cursor(w, question.row, question.column);
      }
      continue;
    }
    if (k == 'Y') {
      screen_write("Y");
      return k;
    }
    if (k == kKeyEsc) return k;
    if (k == 'N') {
      screen_write("N");
      screen_write("\n\n  Change the filename or press enter to use the default.  Use F1 for Help!");
      screen_write("\n\n  Output file? ");
      const KeyCode ends[5] = {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter};
      if (line_edit(60, 2, ends, kPathCharacters, path) != kKeyEsc) {
        trim_spaces(path);
        upcase_ascii(path);
      }
      return k;
    }
    beep();
  }
}

// krf's face of a run: the progress window, the boxes and the questions.
class ScreenFace : public JobFace {
 public:
  ScreenFace(Window& window, bool encrypting, const char* source, char* dest, const char* dest_dir,
             bool auto_erase, bool chosen, bool dest_follows_run, bool dest_named_by_run)
      : window_(window), encrypting_(encrypting), source_(source), dest_(dest), dest_dir_(dest_dir),
        auto_erase_(auto_erase), chosen_(chosen), dest_follows_run_(dest_follows_run),
        dest_named_by_run_(dest_named_by_run) {
    progress_.w = &window_;
  }

  Progress& progress() { return progress_; }
  std::string source_host_name;  // the source's name on the host
  uint8_t level = 0;
  float rate = 0;
  float age_rate = 0;

  void reading_header() override {
    ensure_shown();
    screen_write("\n Decrypting header from file using your key.");
    cursor_show();
  }

  void writing_header() override {
    ensure_shown();
    cursor_show();
    screen_write("\n Encrypting header for file using your key.");
  }

  // An age passphrase takes a moment to turn into a key (on purpose): the
  // window says so before the wait.
  void deriving_key() override {
    ensure_shown();
    screen_write("\n Deriving the file key from your key (this takes a moment).");
    video_present(true);
  }

  void output_named(const std::string& name) override {
    ensure_shown();
    if (!encrypting_ || dest_follows_run_ || dest_named_by_run_) name_destination(name);
  }

  void body_begins(const JobPlan& plan) override {
    ensure_shown();
    level = plan.level;
    if (!encrypting_ || dest_follows_run_ || dest_named_by_run_) name_destination(plan.output_name);
    // The bottom frame names the real file behind an alias: the source, or
    // the output where the name is the run's (decrypting, and at level 4,
    // where it is the source's real name and .age).
    if (encrypting_ && !dest_named_by_run_)
      window_name_host_file(window_, source_, source_host_name, "Source: ");
    else
      window_name_host_file(window_, dest_, plan.output_name, "Destination: ");
    progress_.length = plan.length;
    if (plan.level == kLevelAge) progress_.age_chunks(!encrypting_);
    progress_.estimate = estimate_seconds(plan.length, plan.level == kLevelAge ? age_rate : rate);
    progress_.layout(source_, dest_);
  }

  // The numbers change with every block of the file (128 KiB), far faster
  // than anyone reads or a terminal shows them: the window is drawn again
  // when a frame's time has passed, and with the last block.
  void progress(const JobProgress& p) override {
    take(p);
    if (!engine_tuning.show_progress) return;
    const uint64_t now = clock_ms();
    if (drawn_ && now - drawn_ms_ < kRedrawMs && p.done < progress_.length) return;
    progress_.show();
    drawn_ = true;
    drawn_ms_ = now;
  }

  void waiting() override { poll_keys(); }

  bool abandon() override {
    poll_keys();
    if (!key_seen_) return false;
    key_seen_ = false;
    key_input_flush();
    if (engine_tuning.show_progress) progress_.show();  // as of the block last written
    return ask_yes(kAbandonBox);
  }

  bool go_on(Damage what, const JobProgress& at) override {
    ensure_shown();
    // A damaged chunk is asked about with the chunk on show.
    if (what == Damage::chunk) {
      take(at);
      progress_.show();
    }
    return ask_yes(kCorruptedBox);
  }

  OverwriteReply output_exists(JobOutput& out) override {
    ensure_shown();
    // Auto-erase answers only for a file no run of this batch reads or wrote,
    // and never for a dot name the encrypted file chose.
    if (auto_erase_ && !out.written_by_batch && !out.is_source && !out.read_by_batch && !out.hidden_name)
      return OverwriteReply::replace;
    const std::string before = dest_;
    const KeyCode k = overwrite_question(dest_, out.existing, out.is_source || out.read_by_batch);
    if (k == 'Y') return OverwriteReply::replace;
    if (k == kKeyEsc) return OverwriteReply::stop;
    // An edited path: its directory and name, looked at again.  One that
    // cannot be made gives up on the output.
    std::string dir, name;
    if (!output_place(dest_, dir, name)) return OverwriteReply::stop;
    out.dir = dir;
    out.name = name;
    return OverwriteReply::renamed;
  }

  void failed(JobFailure why, const std::string&, int) override {
    // The output would be the source: refused before the window shows.
    if (why != JobFailure::same_file) ensure_shown();
    switch (why) {
      case JobFailure::none:
      case JobFailure::declined:
        return;
      case JobFailure::source_missing:
        // A file chosen that is gone or is no longer the file chosen; a name
        // typed that names nothing cannot be opened.
        if (chosen_) {
          report_file_not_found(source_);
          return;
        }
        [[fallthrough]];
      case JobFailure::source_unopened:
        refuse_in_window("\n Unable to open " + std::string(source_) + " \n");
        return;
      case JobFailure::source_empty:
        refuse_in_window("\n " + std::string(source_) + " is zero length!  Invalid!\n");
        return;
      case JobFailure::source_changed:
        file_box("Input File Changed", source_, "Error!  The input file changed while it was read.  Nothing kept!",
                 kHelpWriteFailure);
        return;
      case JobFailure::read_failed:
        read_failure_box(source_);
        return;
      case JobFailure::no_key:
        refuse_in_window("\n No key has been entered!  Aborting operation!");
        return;
      case JobFailure::wrong_key:
        refuse_in_window(
            "\n Not the same key as used to encrypt the file or"
            "\n file not encrypted!  Aborting decryption operation!");
        return;
      case JobFailure::bad_stored_name:
        refuse_in_window(
            "\n The name stored in this file is not a plain DOS file name!"
            "\n Aborting decryption operation!");
        return;
      case JobFailure::same_file:
        identical_names_box(source_);
        return;
      case JobFailure::name_taken:
        if (dest_follows_run_) {
          no_free_name_box();
          return;
        }
        [[fallthrough]];
      case JobFailure::no_output:
        refuse_in_window("\n Unable to create " + std::string(dest_));
        return;
      case JobFailure::write_failed:
        write_failure_box(dest_);
        return;
      case JobFailure::out_of_memory:
        out_of_memory_box();
        return;
      case JobFailure::not_encrypted:
        refuse_in_window("\n This file is not an encrypted file!  Aborting decryption operation!");
        return;
      case JobFailure::header_damaged:
        refuse_in_window(
            "\n The header of this age file is damaged or has been changed!"
            "\n Aborting decryption operation!");
        return;
      case JobFailure::armor_damaged:
        refuse_in_window(
            "\n The armored text of this age file is damaged!"
            "\n Aborting decryption operation!");
        return;
      case JobFailure::payload_damaged:
        refuse_in_window(
            "\n File is not the same as when it was encrypted: a block of it does"
            "\n not verify!  Nothing kept!  Aborting decryption operation!");
        return;
      case JobFailure::cut_short:
        refuse_in_window(
            "\n The file ends before the end of its encrypted data: it has been cut"
            "\n short!  Nothing kept!  Aborting decryption operation!");
        return;
      case JobFailure::trailing_data:
        refuse_in_window(
            "\n Something follows the end of the encrypted data in this file!"
            "\n Nothing kept!  Aborting decryption operation!");
        return;
      case JobFailure::work_factor_too_high:
        refuse_in_window(
            "\n The passphrase of this file asks for more work than krf will do"
            "\n (work factor over 22)!  Aborting decryption operation!");
        return;
      case JobFailure::key_kind:
        refuse_in_window(
            "\n This file is encrypted to X25519 recipients, not with a key!  To"
            "\n decrypt it, use:  krypsafe decrypt --identity KEYFILE FILE");
        return;
      case JobFailure::no_output_name:
        refuse_in_window(
            "\n The name of this age file does not end in .age: there is no name to"
            "\n give the decrypted file!  Aborting decryption operation!");
        return;
      case JobFailure::temporary_name:
        refuse_in_window(
            "\n Without .age, the name of this file is that of a hidden temporary"
            "\n file (.krf-*.tmp), which later runs remove!  Rename it first."
            "\n Aborting decryption operation!");
        return;
    }
  }

 private:
  // Every name from .~00 to .~ZZ is taken: the run stops rather than
  // replace one of them.
  void no_free_name_box() const {
    const char* slash = std::strrchr(source_, '\\');
    char first[80];
    std::snprintf(first, sizeof first, "No free name is left for %s in:", slash ? slash + 1 : source_);
    const char* lines[] = {first, dest_dir_, "Please move or delete some of the encrypted files and try again."};
    report_box("Error With File Name", HelpList{1, {kHelpFileNotFound}}, lines, 3);
  }

  // The window shows with the first step of the run.
  void ensure_shown() {
    if (shown_) return;
    window_show(window_);
    cursor_hide();
    shown_ = true;
  }
  bool shown_ = false;

  void take(const JobProgress& p) {
    progress_.done_before = p.done_before;
    progress_.done = p.done;
    progress_.chunk_number = p.chunk_number;
    progress_.chunk_bytes = p.chunk_bytes;
  }

  void poll_keys() {
    if (!key_seen_ && key_available()) key_seen_ = true;
  }

  static constexpr uint64_t kRedrawMs = 20;  // about 50 frames a second
  bool drawn_ = false;
  uint64_t drawn_ms_ = 0;

  // Decryption: the destination is the directory and the name the header
  // gave, in DOS form.
  void name_destination(const std::string& host_name) {
    char dest[kPathSize] = {};
    if (join_path(dest, dest_dir_, dos_name_alone(host_name).c_str())) std::memcpy(dest_, dest, sizeof dest);
  }

  Window& window_;
  bool encrypting_;
  const char* source_;
  char* dest_;  // kPathSize bytes: the destination as the window and the boxes name it
  const char* dest_dir_;
  bool auto_erase_;
  bool chosen_;  // the source was chosen and bound to its host file
  bool dest_follows_run_;  // encrypting: the run names the output (the next free name)
  bool dest_named_by_run_;  // encrypting at level 4: the output is the source's real name and .age
  bool key_seen_ = false;
  Progress progress_;
};

}  // namespace

bool output_place(const char* dos_path, std::string& host_dir, std::string& name) {
  return dos_resolve_parent(dos_path, host_dir, name) == DosErr::ok && !name.empty() &&
         (dos_valid_name(name) || !existing_name(host_dir, name).empty());
}

struct RunWindow::Impl {
  explicit Impl(const RunWindowSetup& s)
      : face(window, s.encrypting, s.source, s.dest, s.dest_dir, s.auto_erase, s.chosen, s.dest_follows_run,
             s.dest_named_by_run) {
    set_help(kHelpRun);
    window_open(window, 5, 4, 19, 75, open_plain, frame_double, attr_window_frame(), attr_window_text());
    window_set_title(window, s.encrypting ? "\x10 Encrypting File \x11" : "\x10 Decrypting File \x11");
    face.rate = s.rate;
    face.age_rate = s.age_rate;
    face.source_host_name = s.source_host_name;
  }
  ScopedUiState saved_ui;
  Window window;
  ScreenFace face;
};

RunWindow::RunWindow(const RunWindowSetup& setup) : impl_(std::make_unique<Impl>(setup)) {}
RunWindow::~RunWindow() = default;
JobFace& RunWindow::face() { return impl_->face; }
void RunWindow::success() {
  impl_->face.progress().success();
  if (engine_tuning.final_pause) delay_ticks(50);
}

}  // namespace krf

#include "postwrap/postwrap.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/crc16.hpp"
#include "common/dos_time.hpp"
#include "common/ending_signals.hpp"
#include "common/file_io.hpp"
#include "common/file_names.hpp"
#include "common/pending_file.hpp"
#include "common/posix_file.hpp"
#include "common/shown_text.hpp"
#include "common/whole_check.hpp"
#include "postwrap/armour.hpp"

namespace postwrap {
namespace {

using krf::crc16_arc;
using krf::dos_stamp_from_time;
using krf::is_plain_file_name;
using krf::PendingFile;
using krf::read_full;
using krf::shown;
using krf::time_from_dos_stamp;
using krf::write_full;

// Lines per block: text and files move in blocks of about a megabyte, or
// less for smaller files.
constexpr size_t kBlockLines = 16384;
constexpr size_t kReadBlock = 1 << 20;

size_t block_lines_for(uint64_t lines) { return lines < kBlockLines ? static_cast<size_t>(lines) : kBlockLines; }
// A text line longer than this is only measured, never kept.
constexpr size_t kKeepLine = 256;

// ---------------------------------------------------------------- messages

// Standard output of the program.  Remembers the last character written, so
// that the run can end its output with a line end.
struct Out {
  std::FILE* f;
  char last = '\n';
};

// `fmt` is always one of the program's own texts, never user text; a name
// it shows is given through shown() (common/shown_text.hpp).
__attribute__((format(printf, 2, 3))) void say(Out& o, const char* fmt, ...) {
  char small[512];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n <= 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    std::fwrite(small, 1, static_cast<size_t>(n), o.f);
    o.last = small[n - 1];
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  std::fwrite(big.data(), 1, static_cast<size_t>(n), o.f);
  o.last = big[static_cast<size_t>(n) - 1];
}

unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// "-" as the source is standard input, as the destination standard output.
bool is_stream(const char* name) { return std::strcmp(name, "-") == 0; }
// How messages name a source or a destination.
std::string shown_source(const char* s) { return is_stream(s) ? "standard input" : shown(s); }
std::string shown_dest(const char* t) { return is_stream(t) ? "standard output" : shown(t); }

void say_exists(Out& o, const char* t) {
  say(o, "\nDestination %s already exists!\n", shown_dest(t).c_str());
  say(o, "\n\n Either choose a new name or delete the destination file!\n");
}
void say_cannot_open(Out& o, const char* s) {
  say(o, "\n Unable to open %s \n", shown_source(s).c_str());
  say(o, "\n\n Press any key to continue.");
}
void say_zero_length(Out& o, const char* s) {
  say(o, "\n \a%s is zero length!  Invalid!\n", shown_source(s).c_str());
}
void say_cannot_create(Out& o, const char* t) { say(o, "\n \aUnable to create %s!", shown_dest(t).c_str()); }
void say_read_error(Out& o, const char* s) { say(o, "\n \aError reading %s!", shown_source(s).c_str()); }
void say_write_error(Out& o, const char* t) { say(o, "\n \aError writing %s!", shown_dest(t).c_str()); }
void say_not_armour(Out& o, const char* s) {
  say(o, "%s is not an Krypsafe email file!\n", shown_source(s).c_str());
  say(o, "Can't continue!\n");
}

// ------------------------------------------------------------------- files

// A source is only ever a regular file.  Opening without blocking keeps a
// FIFO from hanging the program before it is seen for what it is.
struct Source {
  krf::Fd file;
  uint64_t size = 0;
  time_t mtime = 0;
};

bool open_source(const char* path, Source& s) {
  krf::RegularFile f;
  if (krf::open_regular_file(path, O_RDONLY, f) != krf::OpenRegular::ok) return false;
  s.file = std::move(f.fd);
  ::posix_fadvise(s.file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  s.size = static_cast<uint64_t>(f.st.st_size);
  s.mtime = f.st.st_mtime;
  return true;
}

// Standard input, read to its end into an unnamed file (it never has a name,
// and goes when it is closed, however the run ends): the length goes into
// the header line before the first data line, and a text is told by its
// size as a file is.  Dated now.
bool spool_standard_input(Source& s) {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = krf::host_join(dir, ".postwrap-XXXXXX");
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) return false;
  s.file = krf::Fd(fd);
  std::vector<uint8_t> buf(kReadBlock);
  uint64_t size = 0;
  for (;;) {
    const int64_t got = read_full(STDIN_FILENO, buf.data(), buf.size());
    if (got < 0) return false;
    if (got > 0 && !write_full(fd, buf.data(), static_cast<size_t>(got))) return false;
    size += static_cast<uint64_t>(got);
    if (static_cast<size_t>(got) < buf.size()) break;
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  s.size = size;
  s.mtime = std::time(nullptr);
  return true;
}

bool open_source_or_input(const char* path, Source& s) {
  return is_stream(path) ? spool_standard_input(s) : open_source(path, s);
}

// Anything at all under that name, a dangling link included, counts as an
// existing destination.
bool path_exists(const char* path) {
  struct stat st {};
  return ::lstat(path, &st) == 0;
}

// A second thread that runs one job at a time, in the order they are given.
class Worker {
 public:
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  // Starts job once the one before it is done.
  void post(std::function<void()> job) {
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !job_; });
    job_ = std::move(job);
    cv_.notify_all();
  }
  // Waits until every job given is done.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !job_; });
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return job_ || stop_; });
      if (!job_) return;
      lock.unlock();
      job_();
      lock.lock();
      job_ = nullptr;
      cv_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::thread thread_;
  std::function<void()> job_;
  bool stop_ = false;
};

// The output is written as a pending file (common/pending_file.hpp): it
// takes the destination's name only when it is complete and on the disk, and
// never replaces a file that appeared meanwhile.  The destructor discards an
// unfinished output.
//
// Blocks are filled in one buffer while a second thread writes the other
// (and a third adds it to the whole-file check when asked), so the work on
// the bytes and the kernel's copying into the file overlap; flush() and
// publish() wait until everything handed over is written.
class Output {
 public:
  // `capacity`: the block size, at least the largest single space() asked.
  explicit Output(size_t capacity) : cap_(capacity), buf_{std::vector<uint8_t>(capacity), {}} {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // 0, or the errno of the failure (EEXIST: the name is taken).
  int create(const std::string& destination) {
    return krf::pending_begin(file_, destination, false);
  }
  // Writes to the descriptor (standard output) as it goes instead: there is
  // no file to name, cut or date, and what is written has gone.
  void to_stream(int fd) { stream_ = fd; }
  bool streams() const { return stream_ >= 0; }
  // At most the first n bytes reach the output; the rest is dropped.
  void limit(uint64_t n) { limit_ = n; }

  // Adds the first `limit` bytes of the output to `check` as they are
  // written.
  void check_first(krf::WholeCheck* check, uint64_t limit) {
    check_ = check;
    check_left_ = limit;
  }

  // Room for n more bytes in the block buffer; n at most one block.
  uint8_t* space(size_t n) {
    if (used_ + n > cap_ && !hand_over()) used_ = 0;
    return buf_[cur_].data() + used_;
  }
  void commit(size_t n) { used_ += n; }
  // Writes everything committed so far and waits until it is written.
  bool flush() {
    wait_written();
    if (const size_t part = check_part(used_)) check_->add(buf_[cur_].data(), part);
    write_block(buf_[cur_].data(), used_);
    used_ = 0;
    wait_written();
    return ok_;
  }
  bool ok() const { return ok_; }
  int fd() const { return streams() ? stream_ : file_.fd.get(); }
  uint64_t size() const {
    if (streams()) return written_;
    struct stat st {};
    return ::fstat(file_.fd.get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }

  enum class Publish { done, exists, failed };

  // Forces the file to the disk and gives it the destination's name.
  Publish publish() {
    if (!flush()) return Publish::failed;
    if (streams()) return Publish::done;
    const int e = krf::pending_commit(file_);
    return e == 0 ? Publish::done : e == EEXIST ? Publish::exists : Publish::failed;
  }

 private:
  // Gives the filled buffer to the writer (and to the checker) and goes on
  // in the other one.
  bool hand_over() {
    wait_written();
    if (ok_ && used_ > 0) {
      if (buf_[1].empty()) buf_[1].resize(cap_);
      const uint8_t* data = buf_[cur_].data();
      const size_t n = used_;
      if (const size_t part = check_part(n)) checker_.post([this, data, part] { check_->add(data, part); });
      writer_.post([this, data, n] { write_block(data, n); });
      cur_ ^= 1;
    }
    used_ = 0;
    return ok_;
  }
  void wait_written() {
    writer_.wait();
    checker_.wait();
    if (!written_ok_) ok_ = false;
  }
  // How much of the next n bytes goes to the check.
  size_t check_part(size_t n) {
    if (check_ == nullptr || check_left_ == 0) return 0;
    const size_t part = n < check_left_ ? n : static_cast<size_t>(check_left_);
    check_left_ -= part;
    return part;
  }
  // On the writer thread, or on this one when the writer is idle.
  void write_block(const uint8_t* data, size_t n) {
    if (written_ + n > limit_) n = written_ < limit_ ? static_cast<size_t>(limit_ - written_) : 0;
    if (!written_ok_ || n == 0) return;
    if (!write_full(fd(), data, n)) {
      written_ok_ = false;
      return;
    }
    if (streams()) {
      written_ += n;
      return;
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Start the block on its way to the disk now, so that the flush before
    // the name is given waits for little more than the last blocks.
    ::sync_file_range(file_.fd.get(), static_cast<off_t>(written_), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
#endif
    written_ += n;
  }

  PendingFile file_;
  int stream_ = -1;
  uint64_t limit_ = UINT64_MAX;
  size_t cap_;
  std::vector<uint8_t> buf_[2];
  int cur_ = 0;
  size_t used_ = 0;
  bool ok_ = true;
  krf::WholeCheck* check_ = nullptr;  // added to by the checker, or here when it is idle
  uint64_t check_left_ = 0;
  // Used by whichever thread writes a block; the writer's jobs and this
  // thread's waits for them order every use.
  uint64_t written_ = 0;
  bool written_ok_ = true;
  Worker checker_, writer_;  // last: their threads end before anything they use goes
};

// Reports a failed publish; returns 0 for the exit status.
int say_publish_failure(Out& o, Output::Publish p, const char* t) {
  if (p == Output::Publish::exists)
    say_exists(o, t);
  else
    say_write_error(o, t);
  return 0;
}

// Starts the output; otherwise says why not.
bool create_output(Out& o, Output& dst, const char* t) {
  if (is_stream(t)) {
    dst.to_stream(STDOUT_FILENO);
    return true;
  }
  const int e = dst.create(t);
  if (e == EEXIST)
    say_exists(o, t);
  else if (e != 0)
    say_cannot_create(o, t);
  return e == 0;
}

// Splits text into lines at LF; a CR before the LF belongs to the line end, so
// text whose lines end in LF alone reads the same as text with CR LF.  A last
// line without a line end still counts.
struct Line {
  const uint8_t* chars = nullptr;  // null when the line was too long to keep
  uint64_t length = 0;             // without the line end
  bool crlf = false;               // chars[length..length+1] is CR LF in memory
};

class LineReader {
 public:
  // A text read from a file of `size` bytes, a block at a time.
  LineReader(int fd, uint64_t size)
      : fd_(fd), buf_((size < kReadBlock ? size : kReadBlock) + 2 * kKeepLine), text_(buf_.data()) {}
  // A text already in memory, read where it lies.
  LineReader(const uint8_t* text, size_t size) : text_(text), end_(size), eof_(true) {}

  // The next line, or false at the end of the text or on a read error.
  bool next(Line& line) {
    uint64_t dropped = 0;  // bytes of an overlong line already let go
    for (;;) {
      const uint8_t* s = text_ + pos_;
      size_t avail = end_ - pos_;
      const auto* nl = avail ? static_cast<const uint8_t*>(std::memchr(s, '\n', avail)) : nullptr;
      if (nl) {
        size_t n = static_cast<size_t>(nl - s);
        pos_ += n + 1;
        return finish(line, s, n, dropped, true);
      }
      if (eof_ || error_) {
        if (error_ || (avail == 0 && dropped == 0)) return false;
        pos_ = end_;
        return finish(line, s, avail, dropped, false);
      }
      if (avail > kKeepLine) {
        dropped += avail;
        pos_ = end_;
      }
      fill();
    }
  }
  bool error() const { return error_; }

 private:
  static bool finish(Line& line, const uint8_t* s, size_t n, uint64_t dropped, bool lf) {
    bool cr = n > 0 && s[n - 1] == '\r';
    if (cr) --n;
    line.length = dropped + n;
    line.chars = dropped ? nullptr : s;
    line.crlf = lf && cr;
    return true;
  }
  void fill() {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    const size_t want = buf_.size() - end_;
    const int64_t r = read_full(fd_, buf_.data() + end_, want);
    if (r < 0) {
      error_ = true;
      return;
    }
    end_ += static_cast<size_t>(r);
    if (static_cast<size_t>(r) < want) eof_ = true;
  }

  int fd_ = -1;
  std::vector<uint8_t> buf_;  // a file's block
  const uint8_t* text_;       // the block, or the text in memory
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false, error_ = false;
};

// The first line of a text as a header.  Reports and returns false when it is
// none.
bool read_header(Out& o, LineReader& r, const char* s, ArmourHeader& h) {
  Line line;
  if (!r.next(line)) {
    if (r.error())
      say_read_error(o, s);
    else
      say_not_armour(o, s);
    return false;
  }
  if (line.length != kLineChars) {
    say_not_armour(o, s);
    return false;
  }
  uint16_t stored = 0, computed = 0;
  switch (parse_header_line(line.chars, h, stored, computed)) {
    case HeaderCheck::ok:
      return true;
    case HeaderCheck::not_armour:
      say_not_armour(o, s);
      return false;
    case HeaderCheck::bad_crc:
      say(o, "\n\n Error in header line --> file CRC=%04x current CRC=%04x", stored, computed);
      say(o, "\n Can't continue!  Please correct problem!\n");
      return false;
  }
  return false;
}

// Checks shared by both directions before anything is opened for writing.
bool check_names(Out& o, const char* s, const char* t) {
  if (is_stream(t)) return true;
  if (path_exists(t)) {
    say_exists(o, t);
    return false;
  }
  if (std::strcmp(s, t) == 0) {
    say(o, "Files the same name!");
    return false;
  }
  return true;
}

// The names checked and the source open and not empty; otherwise the
// message has been said.
bool open_named_source(Out& o, const char* s, const char* t, Source& src) {
  if (!check_names(o, s, t)) return false;
  if (!open_source_or_input(s, src)) {
    say_cannot_open(o, s);
    return false;
  }
  if (src.size == 0) {
    say_zero_length(o, s);
    return false;
  }
  return true;
}

// The whole-file check of a source, read once from its start and left at
// its start again.  False on a read error.
bool check_of_source(const Source& src, krf::WholeCheck& whole) {
  std::vector<uint8_t> buf(src.size < kReadBlock ? static_cast<size_t>(src.size) : kReadBlock);
  for (uint64_t left = src.size; left > 0;) {
    const size_t want = left < buf.size() ? static_cast<size_t>(left) : buf.size();
    if (read_full(src.file.get(), buf.data(), want) != static_cast<int64_t>(want)) return false;
    whole.add(buf.data(), want);
    left -= want;
  }
  return ::lseek(src.file.get(), 0, SEEK_SET) == 0;
}

// `stored_name`, when not null, is the name the header keeps instead of the
// source's own (STDIN for standard input).
int encode(Out& o, const char* s, const char* t, const char* stored_name) {
  Source src;
  if (!open_named_source(o, s, t, src)) return 0;
  if (src.size > kMaxLength) {
    say(o, "\n \a%s is too large!  Invalid!\n", shown_source(s).c_str());
    return 0;
  }
  const size_t block_lines = block_lines_for(data_line_count(src.size));
  Output dst(block_lines * kLineBytes);
  if (!create_output(o, dst, t)) return 0;
  ArmourHeader h;
  h.name = header_name_for(stored_name ? std::string(stored_name) : is_stream(s) ? "STDIN" : krf::host_base_name(s));
  h.stamp = dos_stamp_from_time(src.mtime);
  h.length = src.size;
  say(o, "\n\n Source: %s (%llu bytes)", shown_source(s).c_str(), ull(src.size));
  say(o, "\n Destination: %s", shown_dest(t).c_str());

  // The header goes first without the whole-file check, and is written
  // again with it when the source has been read (the output has no name
  // until then).  What goes to standard output cannot be written again:
  // there the source is read once for the check before the header.
  krf::WholeCheck whole;
  const bool check_first = dst.streams();
  if (check_first) {
    if (!check_of_source(src, whole)) {
      say_read_error(o, s);
      return 0;
    }
    if (whole.ready()) {
      h.has_check = true;
      h.check = whole.finish();
    }
  }
  format_header_line(h, dst.space(kLineBytes));
  dst.commit(kLineBytes);

  // Exactly the length the header states is encoded: a source that shrinks
  // meanwhile is a read error, bytes it gains are not part of this text.
  // The check is added on a thread of its own, block by block, while the
  // same block is encoded here; blocks are read into two buffers in turn.
  const size_t block_bytes = block_lines * kBytesPerLine;
  std::unique_ptr<uint8_t[]> in[2] = {std::unique_ptr<uint8_t[]>(new uint8_t[block_bytes]), nullptr};
  if (src.size > block_bytes) in[1].reset(new uint8_t[block_bytes]);
  Worker checker;
  uint64_t left = src.size;
  size_t want = 0;
  const uint8_t* block = nullptr;
  for (int cur = 0; left > 0 && dst.ok(); cur ^= 1) {
    want = left < block_bytes ? static_cast<size_t>(left) : block_bytes;
    block = in[cur].get();  // free: handing the check the block after it waited for it
    const int64_t got = read_full(src.file.get(), in[cur].get(), want);
    if (got != static_cast<int64_t>(want)) {
      say_read_error(o, s);
      return 0;
    }
    left -= want;
    if (!check_first) checker.post([&whole, block, want] { whole.add(block, want); });
    size_t lines = want / kBytesPerLine;
    encode_data_lines(block, lines, dst.space(lines * kLineBytes));
    dst.commit(lines * kLineBytes);
  }
  checker.wait();
  // The last line: the rest of the source, or only zeros.  Blocks hold whole
  // lines, so the rest ends the last block read.
  uint8_t last[kBytesPerLine] = {};
  size_t rest = want % kBytesPerLine;
  std::memcpy(last, block + want - rest, rest);
  encode_data_line(last, dst.space(kLineBytes));
  dst.commit(kLineBytes);
  if (!dst.flush()) {
    say_write_error(o, t);
    return 0;
  }
  if (!check_first && whole.ready()) {
    h.has_check = true;
    h.check = whole.finish();
    uint8_t header[kLineBytes];
    format_header_line(h, header);
    if (::lseek(dst.fd(), 0, SEEK_SET) != 0 || !write_full(dst.fd(), header, kLineBytes)) {
      say_write_error(o, t);
      return 0;
    }
  }
  uint64_t text_size = dst.size();
  if (auto p = dst.publish(); p != Output::Publish::done) return say_publish_failure(o, p, t);
  say(o, "\n Length of email file (%s) is %llu bytes.", shown_dest(t).c_str(), ull(text_size));
  say(o, "\n\n");
  return 1;
}

// How the data lines of a text came out.
enum class LinesEnd {
  whole,    // every line there and right
  damaged,  // every line there, some damaged (each said)
  failed,   // no output can be made (said)
};

// The data lines after the header into `dst`, a file's Output or memory
// (anything with space(n) and commit(n)).  Every line is checked, so that all
// damage is reported in one run.  A damaged line still takes its place in the
// output (decoded as it stands, or zeros when its length is wrong), so the
// file is kept whole: the run fails, but every undamaged line is there.
// Missing lines leave nothing.  The bytes given to `dst` are whole lines,
// data_line_count(h.length) of them, the header's length and the zeros
// after it.
template <class Sink>
LinesEnd decode_lines(Out& o, LineReader& reader, const char* s, const ArmourHeader& h, Sink& dst) {
  const uint64_t expected = data_line_count(h.length);
  uint64_t lines = 0;
  bool damaged = false;
  uint8_t last[kBytesPerLine] = {};
  Line line;
  while (lines < expected && reader.next(line)) {
    ++lines;
    uint8_t* out = dst.space(kBytesPerLine);
    if (line.length != kLineChars) {
      say(o, "\n\n Error in line --> %llu characters instead of 64", ull(line.length));
      say(o, "\n Continuing to decode email.  Please correct problem!\n");
      damaged = true;
      std::memset(out, 0, kBytesPerLine);
    } else {
      const uint8_t* c = line.chars;
      const uint16_t stored = parse_hex4(c);
      const uint16_t computed = decode_data_line(c + 4, out);  // the CRC over the characters and CR LF
      if (stored != computed) {
        say(o, "\n\n Error in line --> file CRC=%04x current CRC=%04x", stored, computed);
        say(o, "\n Continuing to decode email.  Please correct problem!\n");
        damaged = true;
      }
    }
    if (lines == expected) std::memcpy(last, out, kBytesPerLine);
    dst.commit(kBytesPerLine);
  }
  if (reader.error()) {
    say_read_error(o, s);
    return LinesEnd::failed;
  }
  if (lines < expected) {
    say(o, "\n\n Input file is too short!  Some lines may have been lost during transmission!");
    say(o, "\n Can't produce a valid output file due to data missing!  Please correct problem!\n");
    say(o, "\n\n");
    return LinesEnd::failed;
  }
  if (!damaged) {
    // The encoder pads the last line with zeros; anything else there means
    // the lines are out of order or come from another text.
    for (size_t i = static_cast<size_t>(h.length % kBytesPerLine); i < kBytesPerLine; ++i)
      if (last[i] != 0) {
        say(o, "\n\n Last line holds data past the end of the file!  Lines may be out of order!");
        say(o, "\n Can't produce a valid output file!  Please correct problem!\n");
        say(o, "\n\n");
        return LinesEnd::failed;
      }
  }
  return damaged ? LinesEnd::damaged : LinesEnd::whole;
}

// The check of the source bytes in the header against the decoded bytes:
// lines that each carry a good CRC may still be out of order, repeated in
// place of others, or come from another text.  The file is kept whole, as
// for damaged lines, but the run fails.  True (and said) when they differ.
bool whole_check_differs(Out& o, const krf::WholeCheckValue& decoded, const krf::WholeCheckValue& kept) {
  if (decoded == kept) return false;
  say(o, "\n\n Whole-file check failed: the decoded file is not the file that was encoded!");
  say(o, "\n Lines may be missing, repeated or out of order.  Please correct problem!\n");
  return true;
}

// The name the header stores, when it may name the output; otherwise says
// why not.
bool stored_name_usable(Out& o, const ArmourHeader& h) {
  if (is_plain_file_name(h.name)) return true;
  say(o, "Stored file name \"%s\" is not a plain file name!\n", shown(h.name).c_str());
  say(o, "Can't continue!  Give a destination file name.\n");
  return false;
}

// decode on a source already open, at its start, named s.
int decode_open(Out& o, const char* s, const char* t, Source& src) {
  krf::WholeCheck whole;  // before the output, whose writer adds to it
  // Text lines have at least 64 characters and the line end.
  Output dst(block_lines_for(src.size / (kLineChars + 1) + 1) * kBytesPerLine);
  if (!create_output(o, dst, t)) return 0;
  LineReader reader(src.file.get(), src.size);
  ArmourHeader h;
  if (!read_header(o, reader, s, h)) return 0;
  say(o, "\n\n Source: %s (%llu bytes)", shown_source(s).c_str(), ull(src.size));
  say(o, "\n Destination: %s (%llu bytes)", shown_dest(t).c_str(), ull(h.length));

  if (h.has_check) dst.check_first(&whole, h.length);
  // Standard output gets exactly the header's length: the zeros after it
  // in the last line are never written.
  if (dst.streams()) dst.limit(h.length);
  const LinesEnd lines = decode_lines(o, reader, s, h, dst);
  src.file.reset();
  // On standard output what has been written has gone: a failure found
  // after it is said, and the status tells it.
  if (lines == LinesEnd::failed) return 0;
  if (!dst.flush() || (!dst.streams() && ::ftruncate(dst.fd(), static_cast<off_t>(h.length)) != 0)) {
    say_write_error(o, t);
    return 0;
  }
  const bool whole_differs = h.has_check && whole.ready() && whole_check_differs(o, whole.finish(), h.check);
  if (!dst.streams()) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {time_from_dos_stamp(h.stamp), 0}};
    ::futimens(dst.fd(), times);
  }
  if (auto p = dst.publish(); p != Output::Publish::done) return say_publish_failure(o, p, t);
  say(o, "\n\n");
  return lines == LinesEnd::damaged || whole_differs ? 0 : 1;
}

int decode(Out& o, const char* s, const char* t) {
  Source src;
  if (!open_named_source(o, s, t, src)) return 0;
  return decode_open(o, s, t, src);
}

int decode_to_stored_name(Out& o, const char* s) {
  ArmourHeader h;
  Source src;
  if (!open_source_or_input(s, src)) {
    say(o, "Unable to open %s!\n", shown_source(s).c_str());
    say(o, "\n\n Can't continue!.\n");
    return 0;
  }
  {
    LineReader reader(src.file.get(), src.size);
    if (!read_header(o, reader, s, h)) return 0;
  }
  if (!stored_name_usable(o, h)) return 0;
  if (!is_stream(s)) {
    src.file.reset();
    return decode(o, s, h.name.c_str());
  }
  // Standard input was read once: its copy is decoded from its start.
  if (!check_names(o, s, h.name.c_str())) return 0;
  if (::lseek(src.file.get(), 0, SEEK_SET) != 0) {
    say_read_error(o, s);
    return 0;
  }
  return decode_open(o, s, h.name.c_str(), src);
}

// Decoded bytes kept in memory.
struct MemorySink {
  std::vector<uint8_t>& bytes;
  uint8_t* space(size_t n) {
    bytes.resize(bytes.size() + n);
    return bytes.data() + bytes.size() - n;
  }
  void commit(size_t) {}
};

// decode and decode_to_stored_name on a text in memory: what they check and
// say once the source is open and the output started.
int decode_text(Out& o, const uint8_t* text, size_t size, const char* s, const char* t,
                std::vector<uint8_t>& decoded) {
  decoded.clear();
  LineReader reader(text, size);
  ArmourHeader h;
  if (!read_header(o, reader, s, h)) return 0;
  if (!t) {
    if (!stored_name_usable(o, h)) return 0;
    t = h.name.c_str();
  }
  say(o, "\n\n Source: %s (%llu bytes)", shown(s).c_str(), ull(size));
  say(o, "\n Destination: %s (%llu bytes)", shown(t).c_str(), ull(h.length));
  MemorySink dst{decoded};
  const LinesEnd lines = decode_lines(o, reader, s, h, dst);
  if (lines == LinesEnd::failed) {
    decoded.clear();
    return 0;
  }
  decoded.resize(static_cast<size_t>(h.length));  // the lines hold at least the length
  const bool whole_differs =
      h.has_check && whole_check_differs(o, krf::whole_check_of(decoded.data(), decoded.size()), h.check);
  say(o, "\n\n");
  return lines == LinesEnd::damaged || whole_differs ? 0 : 1;
}

}  // namespace

int postwrap_encode(const char* source, const char* destination, std::FILE* out, const char* stored_name) {
  Out o{out};
  int status = encode(o, source, destination, stored_name);
  if (o.last != '\n') say(o, "\n");
  std::fflush(out);
  return status;
}

int postwrap_decode(const char* source, const char* destination, std::FILE* out) {
  Out o{out};
  int status = destination ? decode(o, source, destination) : decode_to_stored_name(o, source);
  if (o.last != '\n') say(o, "\n");
  std::fflush(out);
  return status;
}

int postwrap_decode_text(const uint8_t* text, size_t size, const char* source, const char* destination,
                         std::vector<uint8_t>& decoded, std::FILE* out) {
  Out o{out};
  int status = decode_text(o, text, size, source, destination, decoded);
  if (o.last != '\n') say(o, "\n");
  std::fflush(out);
  return status;
}

int run_postwrap(int argc, const char* const* argv, std::FILE* out) {
  // "--name NAME", anywhere: the name an encoded text keeps.  It is taken
  // only in a call of the mode, two files and itself; in a call of any other
  // length every word is what it always was (postwrap E --name MAIL.TXT
  // encodes the file named --name).
  std::vector<const char*> args;
  const char* stored_name = nullptr;
  bool name_twice = false;
  const bool may_name = argc == 6;
  for (int i = 0; i < argc; ++i) {
    if (may_name && i > 0 && std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
      name_twice = name_twice || stored_name != nullptr;
      stored_name = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  const int n = static_cast<int>(args.size());
  const char mode = n >= 2 && args[1][0] && !args[1][1] ? args[1][0] : 0;
  const bool encoding = (mode == 'E' || mode == 'e') && n == 4 && !name_twice;
  const bool decoding = (mode == 'D' || mode == 'd') && (n == 3 || n == 4) && stored_name == nullptr;
  // With the text or the file going to standard output, every message goes
  // to standard error.
  std::FILE* says = (encoding || (decoding && n == 4)) && is_stream(args[3]) ? stderr : out;
  std::fputs(kBanner, says);
  if (encoding) return postwrap_encode(args[2], args[3], says, stored_name);
  if (decoding) return postwrap_decode(args[2], n == 4 ? args[3] : nullptr, says);
  std::fputs("\n\nUseage:  Postwrap <mode E=Encode D=Decode> <source file> <dest file>", out);
  std::fputs("\n\nNotes:   Leave destination file blank on decode to use initial file's name.", out);
  std::fputs("\n         Postwrap provides extensive error checking via built in CRCs.", out);
  std::fputs("\n", out);
  std::fflush(out);
  return 1;
}

namespace {

extern "C" void cleanup_on_signal(int sig) {
  krf::pending_files_remove_now();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

// Standard output closed early (postwrap ... | head): the conversion still
// completes and its status stands.
void install_cleanup_handlers() { krf::handle_ending_signals(cleanup_on_signal); }

}  // namespace postwrap

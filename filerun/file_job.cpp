#include "filerun/file_job.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <new>

#include "common/file_io.hpp"
#include "common/file_names.hpp"
#include "common/pending_file.hpp"
#include "common/posix_file.hpp"
#include "common/secure_clear.hpp"
#include "common/whole_check.hpp"
#include "filerun/age_job.hpp"
#include "filerun/crew.hpp"
#include "filerun/run_files.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_names.hpp"

namespace krf {

JobTuning job_tuning;

void JobRequest::set_key(const char* k) {
  char* key = key_->data();
  secure_clear(key, kKeyFieldSize);
  if (k) std::memcpy(key, k, strnlen(k, kKeyFieldSize - 1));
}

void JobRequest::set_passphrase(const void* bytes, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  // A new buffer: the old one is wiped as it goes.
  std::vector<uint8_t, SecretAllocator<uint8_t>> fresh(b, b + n);
  passphrase_.swap(fresh);
}

namespace {

// Chunk records go through in blocks of 64 (128 KiB of plaintext).  A block
// is read and transformed on one thread, so that its bytes stay in that
// core's cache from the read to the transform; the two threads make blocks
// at once, up to kRingBlocks ahead of the one the caller writes.  The
// caller writes each block in order and looks at the face between blocks.
// A block's plaintext is one piece of the whole-file check, summed with the
// block's transform.
constexpr size_t kBlockChunks = 64;
constexpr size_t kRingBlocks = 8;
static_assert(kBlockChunks * kChunkSize == kWholeCheckPiece);

// One block of records on its way through: what was read, what is written.
struct Block {
  std::unique_ptr<uint8_t[]> in, out;
  std::unique_ptr<ChunkCheck[]> checks;
  PieceDigest piece;
  size_t piece_bytes = 0;  // 0: no piece (a block of only the empty final record)
  size_t in_length = 0;
  bool at_end = false;  // the source ended in this block: it is the last
  size_t records = 0;
  bool read_failed = false;
  int read_error = 0;
};

enum class Outcome { done, abandoned, read_failed, write_failed };

// The chunk loop.  The blocks come back in order -- questions, writes,
// progress and the abandon check -- as if they were done one chunk at a
// time.
class Pump {
 public:
  // source_at: where the body starts in a source that can be read at
  // offsets (a file), so both threads read at once; -1 for a stream, read in
  // order.
  Pump(bool encrypting, uint8_t level, const KeyContext& body, int source, int64_t source_at, int output,
       JobProgress& progress, JobFace& face)
      : encrypting_(encrypting), level_(level), body_(body), source_(source), source_at_(source_at),
        output_(output), progress_(progress), face_(face) {}

  // False when the buffers could not be had.
  bool allocate() {
    const size_t size = kBlockChunks * kRecordSize + 2;
    for (Block& b : blocks_) {
      b.in.reset(new (std::nothrow) uint8_t[size]);
      b.out.reset(new (std::nothrow) uint8_t[size]);
      b.checks.reset(new (std::nothrow) ChunkCheck[kBlockChunks + 1]);
      if (!b.in || !b.out || !b.checks) return false;
    }
    return check_.ready();
  }

  // How the body ended; error() has the errno of a read or write failure.
  Outcome run() {
    CrewLine line;
    line.slots = kRingBlocks;
    line.fetch = [this](size_t slot, uint64_t) { return fetch(blocks_[slot]); };
    line.make = [this](size_t slot, uint64_t item) { make(blocks_[slot], item); };
    line.use = [this](size_t slot, uint64_t) { return use(blocks_[slot]); };
    line.waiting = [this] { face_.waiting(); };
    line.times = job_tuning.times;
    crew_.run(line);
    return outcome_;
  }
  int error() const { return error_; }

  uint64_t read_total() const { return read_total_; }
  uint64_t plain_total() const { return plain_total_; }
  uint32_t damaged() const { return damaged_; }
  // The whole-file check of the plaintext read (encrypting) or written
  // (decrypting), from the pieces' digests in order.
  WholeCheckValue whole_check() { return check_.finish(); }

 private:
  size_t capacity() const { return kBlockChunks * (encrypting_ ? kChunkSize : kRecordSize); }

  // In block order, on either thread.  A stream is read here; a file is
  // read in make.  False once a block has ended the source or failed.
  bool fetch(Block& b) {
    if (source_done_.load(std::memory_order_acquire)) return false;
    if (source_at_ < 0) took(b, read_full(source_, b.in.get(), capacity()));
    return true;
  }

  void took(Block& b, int64_t got) {
    b.read_failed = got < 0;
    b.read_error = b.read_failed ? errno : 0;
    b.in_length = b.read_failed ? 0 : size_t(got);
    b.at_end = b.in_length < capacity();
    if (b.read_failed || b.at_end) source_done_.store(true, std::memory_order_release);
  }

  // Block `item`, on either thread, both at once: read (from a file), then
  // transformed.
  void make(Block& b, uint64_t item) {
    if (source_at_ >= 0)
      took(b, pread_full(source_, b.in.get(), capacity(), uint64_t(source_at_) + item * capacity()));
    b.records = b.read_failed ? 0
                : encrypting_ ? b.in_length / kChunkSize + (b.at_end ? 1 : 0)
                              : chunk_record_count(b.in_length, b.at_end);
    if (b.records > 0) transform(b);
  }

  void transform(Block& b) {
    if (encrypting_) {
      encipher_chunks(level_, body_, b.in.get(), b.in_length, b.at_end, b.out.get());
      b.piece_bytes = b.in_length;
      if (summing_) b.piece = piece_digest(b.in.get(), b.in_length);
    } else {
      const size_t plain = decipher_chunks(level_, body_, b.in.get(), b.in_length, b.at_end, b.out.get(),
                                           b.checks.get());
      b.piece_bytes = plain;
      if (summing_) b.piece = piece_digest(b.out.get(), plain);
    }
  }

  // The caller's, in block order: false ends the run (outcome_ says how).
  bool use(const Block& b) {
    if (b.read_failed) {
      outcome_ = Outcome::read_failed;
      error_ = b.read_error;
      return false;
    }
    read_total_ += b.in_length;
    const Outcome o = emit(b);
    if (o != Outcome::done) {
      outcome_ = o;
      error_ = errno;
      return false;
    }
    if (!b.at_end) return true;
    outcome_ = Outcome::done;
    error_ = 0;
    return false;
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

  // Writes the output of records [from, to); decrypting, the plaintext
  // written is counted.
  bool write(const Block& b, size_t from, size_t to) {
    if (to <= from) return true;
    const size_t start = output_start(from), length = output_end(b, to - 1) - start;
    if (!encrypting_) plain_total_ += length;
    return output_ < 0 || write_full(output_, b.out.get() + start, length);
  }

  void count(const Block& b, size_t i) {
    const size_t n = chunk_length(b, i);
    progress_.done_before = progress_.done;
    progress_.done += encrypting_ ? n : n + b.checks[i].crc_bytes;
    progress_.chunk_number += 1;
    progress_.chunk_bytes = n;
    if (encrypting_) plain_total_ += n;
  }

  Outcome emit(const Block& b) {
    size_t unwritten = 0;
    for (size_t i = 0; i < b.records; ++i) {
      if (!encrypting_ && !b.checks[i].crc_ok()) {
        // The question comes with the damaged chunk on show, before its data
        // is written and after everything ahead of it is.
        if (!write(b, unwritten, i)) return Outcome::write_failed;
        unwritten = i;
        const uint64_t before = progress_.done;
        count(b, i);
        JobProgress shown = progress_;
        shown.done = before;
        if (!face_.go_on(Damage::chunk, shown)) return Outcome::abandoned;
        ++damaged_;
        continue;
      }
      count(b, i);
    }
    if (!write(b, unwritten, b.records)) return Outcome::write_failed;
    if (summing_ && b.piece_bytes > 0) check_.add_piece(b.piece);
    face_.progress(progress_);
    if (face_.abandon()) return Outcome::abandoned;
    return Outcome::done;
  }

  bool encrypting_;
  uint8_t level_;
  const KeyContext& body_;
  int source_;
  int64_t source_at_;
  int output_;  // -1: nowhere (a check)
  JobProgress& progress_;
  JobFace& face_;
  std::atomic<bool> source_done_{false};  // a block has ended the source or failed: no more to fetch
  Outcome outcome_ = Outcome::read_failed;  // until the last block is used
  int error_ = EIO;
  uint64_t read_total_ = 0;
  uint64_t plain_total_ = 0;
  uint32_t damaged_ = 0;
  const bool summing_ = job_tuning.whole_check;
  WholeCheck check_;
  Block blocks_[kRingBlocks];
  Crew crew_;
};

// One run: the steps in order, each returning false once the run has ended
// (the failure recorded and the face told).  Everything a step opens closes
// itself on the way out, and an output never committed is removed.  A run
// lives in secret pages: its key, the plaintext header and the body's key
// schedule are locked in memory and out of core files.
class Job : RunFiles {
 public:
  // prefix[0..n): the first bytes of a descriptor source, already read.
  Job(const JobRequest& request, JobFace& face, const uint8_t* prefix = nullptr, size_t n = 0)
      : RunFiles(request, face), prefix_n_(std::min(n, kHeaderSize)) {
    if (prefix_n_) std::memcpy(prefix_, prefix, prefix_n_);
    std::memcpy(key_, request.key(), sizeof key_);
    key_[sizeof key_ - 1] = '\0';
  }
  ~Job() { secure_clear(key_, sizeof key_); }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  JobResult run() {
    if (rq_.encrypting) name_source();
    if (open_source() && (rq_.encrypting || read_header()) && open_output() && (!rq_.encrypting || write_header()) &&
        body() && finish())
      result_.failure = JobFailure::none;
    return std::move(result_);
  }

 private:
  // Encrypting: the 8.3 name and the real name the header keeps, from the
  // names the user knows the source by.
  void name_source() {
    dos_name_ = rq_.source_dos_name.empty() ? dos_name_alone(rq_.source_name) : rq_.source_dos_name;
    if (rq_.source_name != dos_name_) host_name_ = rq_.source_name;
  }

  // The source opens, is still the file chosen, has bytes, and there is a
  // key to use on it.
  bool open_source() {
    if (!RunFiles::open_source()) return false;
    if (rq_.source_fd < 0) {
      if (source_size_ == 0) return fail(JobFailure::source_empty, rq_.source_path);
      counted_ = source_size_;
    }
    if (!valid_key(key_)) return fail(JobFailure::no_key, rq_.source_path);
    return true;
  }

  // Decryption: the header deciphers under the key and passes its checks (or
  // the face goes on past a damaged one), the body key is made from it, and
  // the names it keeps give the output's name.
  bool read_header() {
    face_.reading_header();
    uint8_t raw[kHeaderSize] = {};
    std::memcpy(raw, prefix_, prefix_n_);
    int64_t got = prefix_n_ < kHeaderSize ? read_full(source_fd(), raw + prefix_n_, kHeaderSize - prefix_n_) : 0;
    if (got >= 0) got += int64_t(prefix_n_);
    const HeaderCheck check = check_header(raw, got > 0 ? size_t(got) : 0, key_, header_);
    const uint8_t level_byte = raw[kOffLevel];
    secure_clear(raw, sizeof raw);
    if (got < 0) return fail(JobFailure::read_failed, rq_.source_path, errno);
    read_so_far_ = uint64_t(got);
    if (!check.key_ok) {
      result_.read_length = uint64_t(got);
      result_.level_byte = level_byte;
      result_.shorter_than_header = uint64_t(got) < kHeaderSize;
      result_.no_level = !result_.shorter_than_header && level_byte > kLevelDesCbc;
      return fail(JobFailure::wrong_key, rq_.source_path);
    }
    result_.header_done = true;
    result_.level = header_.level();
    if (!prepare_body_key(body_, key_, header_)) return fail(JobFailure::no_key, rq_.source_path);
    JobProgress none;
    if (!check.crc_ok) {
      if (!face_.go_on(Damage::header, none)) return fail(JobFailure::declined, rq_.source_path);
      ++result_.damaged;
    } else {
      // A damaged header's extension is not trusted: its name falls back to
      // the 8.3 name, and there is no whole-file check to make.
      ext_ = read_header_extension(header_);
    }
    level_ = header_.level();
    result_.level = level_;
    header_.source_name(result_.stored_name);
    result_.real_name = ext_.host_name;
    result_.kept_date = header_.source_date();
    result_.kept_time = header_.source_time();
    result_.kept_mode_known = ext_.has_mode;
    result_.kept_mode = ext_.mode;
    result_.kept_length_known = ext_.has_whole;
    result_.kept_length = ext_.length;
    if (!rq_.out_name.empty()) {
      out_name_ = rq_.out_name;
    } else if (!ext_.host_name.empty()) {
      out_name_ = ext_.host_name;
      plan_.real_name = true;
    } else {
      if (!is_plain_dos_name(result_.stored_name)) return fail(JobFailure::bad_stored_name, rq_.source_path);
      out_name_ = result_.stored_name;
    }
    if (counted_ >= kHeaderSize) counted_ -= kHeaderSize;
    return true;
  }

  // The next free .~NN name in the output's directory; "" when none is left.
  std::string next_free(const std::string& dir) const { return unique_encrypted_name(dir, dos_name_); }

  // The output: SOURCEBASE.~NN when encrypting to the next free name, else
  // the name asked for or the one the header keeps.
  bool open_output() {
    if (rq_.encrypting) out_name_ = rq_.out_name;
    if (makes_output_file() && !rq_.out_dir.empty() && rq_.next_free_name) {
      out_name_ = next_free(rq_.out_dir);
      if (out_name_.empty()) return fail(JobFailure::name_taken, rq_.out_dir);
    }
    // Either name the header keeps -- the real name or the 8.3 name -- was
    // chosen by whoever wrote the file; the real name matches only itself,
    // unless it is the 8.3 name too.
    const bool header_named = !rq_.encrypting && rq_.out_name.empty();
    return RunFiles::open_output(out_name_, plan_.real_name && out_name_ != result_.stored_name, header_named);
  }

  // The extension as it stands: the real name and permissions now, the
  // length and check once the body is done.
  HeaderExtension extension(bool complete, uint64_t length, const WholeCheckValue& check) const {
    HeaderExtension x;
    x.present = true;
    x.host_name = host_name_;
    if (result_.source.known) {
      x.has_mode = true;
      x.mode = result_.source.mode;
    }
    x.has_whole = complete;
    x.length = length;
    x.check = check;
    return x;
  }

  // Encryption: the header, made from the key, the names, the date and the
  // salt, is the first thing written; the body key comes with it.
  bool write_header() {
    face_.writing_header();
    level_ = rq_.level;
    result_.level = level_;
    result_.header_done = true;
    DosStamp stamp = dos_stamp_from_time(std::time(nullptr));  // a stream's: now
    if (result_.source.known) stamp = dos_stamp_from_time(time_t(result_.source.mtime_sec));
    // The salt is the time of day, to the hundredth.
    const DosTime now = dos_get_time();
    const uint8_t salt[4] = {now.hour, now.minute, now.second, now.hundredths};
    header_ = build_header(level_, dos_name_.c_str(), key_, stamp.date, stamp.time, salt);
    put_header_extension(header_, extension(false, 0, WholeCheckValue{}));
    uint8_t sent[kHeaderSize];
    seal_header(header_, key_, sent);
    if (!prepare_body_key(body_, key_, header_)) return fail(JobFailure::no_key, rq_.source_path);
    if (!write_full(output_fd(), sent, kHeaderSize)) return fail(JobFailure::write_failed, plan_.output_path, errno);
    return true;
  }

  bool body() {
    plan_.level = level_;
    plan_.length = counted_;
    face_.body_begins(plan_);
    progress_.length = counted_;
    // A file is read at offsets, by both threads at once; a stream in order.
    const int64_t body_at = rq_.source_fd >= 0 ? -1 : int64_t(read_so_far_);
    Pump chunks(rq_.encrypting, level_, body_, source_fd(), body_at, output_fd(), progress_, face_);
    if (!chunks.allocate()) return fail(JobFailure::out_of_memory, rq_.source_path);
    const Outcome o = chunks.run();
    read_so_far_ += chunks.read_total();
    result_.plain_bytes = chunks.plain_total();
    result_.damaged += chunks.damaged();
    switch (o) {
      case Outcome::done: break;
      case Outcome::write_failed: return fail(JobFailure::write_failed, plan_.output_path, chunks.error());
      case Outcome::read_failed: return fail(JobFailure::read_failed, rq_.source_path, chunks.error());
      case Outcome::abandoned: return fail(JobFailure::declined, rq_.source_path);
    }
    whole_ = chunks.whole_check();
    // Every byte of the length the source had, and the same length and
    // time now.
    return source_unchanged(&read_so_far_);
  }

  // Decryption: the length and the whole-file check the header keeps are
  // compared; a difference is damage, asked about like a damaged chunk.
  // Then the output takes its name, dated and with its permissions back.
  bool finish() {
    const int out = output_fd();
    // Damage already gone on past explains a difference; it is not asked
    // about twice.
    if (!rq_.encrypting && ext_.has_whole && job_tuning.whole_check) {
      if (result_.plain_bytes == ext_.length && whole_ == ext_.check) {
        result_.whole_checked = true;
      } else if (result_.damaged == 0) {
        if (!face_.go_on(Damage::whole, progress_)) return fail(JobFailure::declined, rq_.source_path);
        ++result_.damaged;
      }
    }
    if (!makes_output_file()) return true;
    if (rq_.encrypting) {
      // The header is completed in place: the output has no name yet.
      put_header_extension(header_, extension(job_tuning.whole_check, result_.plain_bytes, whole_));
      uint8_t sent[kHeaderSize];
      seal_header(header_, key_, sent);
      if (::pwrite(out, sent, kHeaderSize, 0) != ssize_t(kHeaderSize))
        return fail(JobFailure::write_failed, plan_.output_path, errno);
    } else {
      if (ext_.has_mode) keep_mode(ext_.mode);
      if (!set_output_time({time_from_dos_stamp(DosStamp{header_.source_date(), header_.source_time()}), 0}))
        return false;
    }
    std::function<std::string()> next_name;
    if (rq_.next_free_name)
      next_name = [this] {
        const std::string name = next_free(rq_.out_dir);
        return name.empty() ? std::string() : host_join(rq_.out_dir, name);
      };
    return commit(next_name);
  }

  JobProgress progress_;
  char key_[kKeyFieldSize] = {};
  uint8_t prefix_[kHeaderSize] = {};
  size_t prefix_n_ = 0;
  std::string out_name_;
  std::string dos_name_;   // encrypting: the 8.3 name the header keeps
  std::string host_name_;  // encrypting: the real name it keeps, "" for none
  EncryptedFileHeader header_;  // plaintext: holds the key, wiped with the run
  HeaderExtension ext_;
  KeyContext body_;
  uint8_t level_ = 0;
  uint64_t counted_ = 0;      // what the progress counts
  uint64_t read_so_far_ = 0;  // bytes read from the source
  WholeCheckValue whole_{};
};

}  // namespace

JobResult run_file(const JobRequest& request, JobFace& face) {
  if (request.encrypting) {
    if (request.level == kLevelAge) return run_age_file(request, face, nullptr, 0);
    SecretBox<Job> job(request, face);
    return job->run();
  }
  // The format is known by the first bytes: read at offset 0 from a file
  // (the run opens it again, held to the same file), or taken from a
  // stream and handed on.
  uint8_t first[kHeaderSize] = {};
  size_t n = 0;
  const bool stream = request.source_fd >= 0;
  int64_t got = 0;
  if (stream) {
    got = read_full(request.source_fd, first, sizeof first);
  } else {
    // A file that does not open is the run's to report.
    RegularFile f;
    if (open_regular_file(request.source_path, O_RDONLY, f, request.expect) == OpenRegular::ok)
      got = pread_full(f.fd.get(), first, sizeof first, 0);
  }
  auto refused = [&](JobFailure why, int err) {
    JobResult r;
    r.failure = why;
    r.error = err;
    r.failed_path = request.source_path;
    face.failed(why, r.failed_path, err);
    return r;
  };
  if (got < 0) return refused(JobFailure::read_failed, errno);
  n = size_t(got);
  if (n && starts_like_age(first, n)) return run_age_file(request, face, stream ? first : nullptr, stream ? n : 0);
  // Neither format, and only age keys to try it with (an empty stream
  // too; an empty file is refused as empty by the run).
  if ((n || stream) && !valid_key(request.key()) && (request.passphrase_size() || !request.identities.empty()))
    return refused(JobFailure::not_encrypted, 0);
  if (!stream) n = 0;
  SecretBox<Job> job(request, face, first, n);
  return job->run();
}

}  // namespace krf

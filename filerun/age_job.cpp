#include "filerun/age_job.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "cipher/age_armor.hpp"
#include "cipher/age_header.hpp"
#include "cipher/age_payload.hpp"
#include "cipher/age_wrap.hpp"
#include "common/file_io.hpp"
#include "common/file_names.hpp"
#include "common/pending_file.hpp"
#include "common/posix_file.hpp"
#include "filerun/crew.hpp"
#include "filerun/run_files.hpp"

namespace krf {

bool starts_like_age(const uint8_t* prefix, size_t n) {
  return age::looks_like_age(prefix, n) || age::looks_armored(prefix, n);
}

namespace {

using age::kPlainChunkSize;
using age::kSealedChunkSize;

constexpr char kSuffix[] = ".age";
constexpr size_t kSuffixSize = sizeof kSuffix - 1;

// Chunks go through in blocks of kBlockChunks (256 KiB of plaintext), up to
// kRingBlocks of them on their way at once, as krf's container does.
constexpr size_t kBlockChunks = 4;
constexpr size_t kRingBlocks = 8;

// The bytes of a source read in order: what the header left over first,
// then the descriptor's, through the armor when the file is armored.
class InOrder {
 public:
  InOrder(int fd, bool armored) : fd_(fd), armored_(armored) {}

  // Bytes of the file already read from the descriptor, before the rest.
  void already_read(const uint8_t* p, size_t n) {
    if (!armored_) return unread(p, n);
    if (!decoder_.write(p, n, ready_)) armor_failed_ = broken_at_end_ = true;
  }

  // Puts bytes of the chunk stream back in front of what is still to come.
  void unread(const uint8_t* p, size_t n) {
    ready_.insert(ready_.begin() + std::ptrdiff_t(at_), p, p + n);
  }

  // Up to n bytes; fewer only at the end.  -1 on a read error (errno) or
  // when the armor breaks (armor_failed()).
  int64_t read(uint8_t* out, size_t n) {
    size_t got = 0;
    while (got < n) {
      if (at_ < ready_.size()) {
        const size_t take = std::min(n - got, ready_.size() - at_);
        std::memcpy(out + got, ready_.data() + at_, take);
        at_ += take;
        got += take;
        continue;
      }
      ready_.clear();
      at_ = 0;
      if (ended_) break;
      if (!armored_) {
        const size_t want = n - got;
        const int64_t r = read_full(fd_, out + got, want);
        if (r < 0) return -1;
        raw_ += uint64_t(r);
        got += size_t(r);
        if (size_t(r) < want) ended_ = true;
        break;
      }
      if (!raw_buf_) raw_buf_.reset(new uint8_t[kRaw]);
      const int64_t r = read_full(fd_, raw_buf_.get(), kRaw);
      if (r < 0) return -1;
      raw_ += uint64_t(r);
      if (!decoder_.write(raw_buf_.get(), size_t(r), ready_)) {
        armor_failed_ = true;
        errno = 0;
        return -1;
      }
      if (size_t(r) < kRaw) {
        ended_ = true;
        if (!decoder_.finish()) {
          // What came before the break is still given; the failure shows
          // at the next read.
          broken_at_end_ = true;
        }
      }
    }
    if (got == 0 && broken_at_end_) {
      armor_failed_ = true;
      errno = 0;
      return -1;
    }
    return int64_t(got);
  }

  // At the end of the input: the armor (if any) ended as it must.
  bool whole() const { return !broken_at_end_ && !armor_failed_; }
  bool armor_failed() const { return armor_failed_; }
  uint64_t raw_read() const { return raw_; }

 private:
  static constexpr size_t kRaw = 64 * 1024;
  int fd_;
  bool armored_;
  age::ArmorDecoder decoder_;
  std::unique_ptr<uint8_t[]> raw_buf_;
  std::vector<uint8_t> ready_;
  size_t at_ = 0;
  bool ended_ = false;
  bool armor_failed_ = false;
  bool broken_at_end_ = false;
  uint64_t raw_ = 0;
};

struct Block {
  std::unique_ptr<uint8_t[]> in, out;
  size_t in_length = 0;
  bool at_end = false;
  bool read_failed = false;
  bool armor_failed = false;
  bool short_read = false;  // a file read at offsets gave less than its length said
  int read_error = 0;
  uint64_t first_chunk = 0;
  size_t chunks = 0;
  // Made: the output bytes ready (all released plaintext, or all sealed
  // chunks), and decrypting, where the payload failed.
  size_t out_length = 0;
  size_t good_chunks = 0;
  age::PayloadError fault;
  bool seal_failed = false;
};

enum class Outcome { done, abandoned, read_failed, armor_failed, write_failed, changed, fault, seal_failed };

// The chunk loop, on the worker crew: blocks made on both threads (read at
// offsets from a file, or in order from a stream), used in order on the
// caller's.
class Pump {
 public:
  Pump(bool encrypting, const age::PayloadKey& key, int source, InOrder* in_order, uint64_t source_at,
       uint64_t stream_length, int output, age::ArmorEncoder* armor, JobProgress& progress, JobFace& face)
      : encrypting_(encrypting), key_(key), source_(source), in_order_(in_order), source_at_(source_at),
        stream_length_(stream_length), output_(output), armor_(armor), progress_(progress), face_(face) {
    if (!in_order_) {
      const uint64_t chunks = encrypting_ ? age::plain_chunk_count(stream_length_)
                                          : age::stream_layout(stream_length_).chunks;
      items_ = (chunks + kBlockChunks - 1) / kBlockChunks;
    }
  }

  bool allocate() {
    for (Block& b : blocks_) {
      b.in.reset(new (std::nothrow) uint8_t[kBlockChunks * kSealedChunkSize]);
      b.out.reset(new (std::nothrow) uint8_t[kBlockChunks * kSealedChunkSize]);
      if (!b.in || !b.out) return false;
    }
    if (armor_) text_.reserve(kBlockChunks * kSealedChunkSize * 4 / 3 + 1024);
    return ciphers_[0].ready() && ciphers_[1].ready();
  }

  Outcome run() {
    caller_ = std::this_thread::get_id();
    CrewLine line;
    line.slots = kRingBlocks;
    line.fetch = [this](size_t slot, uint64_t item) { return fetch(blocks_[slot], item); };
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
  uint64_t chunks_done() const { return chunks_done_; }
  const age::PayloadError& fault() const { return fault_; }

 private:
  size_t in_chunk() const { return encrypting_ ? kPlainChunkSize : kSealedChunkSize; }
  size_t capacity() const { return kBlockChunks * in_chunk(); }

  bool fetch(Block& b, uint64_t item) {
    if (!in_order_) return item < items_;
    if (done_.load(std::memory_order_acquire)) return false;
    // In order, with one byte looked at past the block: a block that fills
    // up is the last only when nothing follows it.
    size_t have = 0;
    if (peeked_) {
      b.in[0] = peek_;
      have = 1;
      peeked_ = false;
    }
    b.read_failed = b.armor_failed = false;
    const int64_t got = in_order_->read(b.in.get() + have, capacity() - have);
    if (got < 0) {
      b.read_failed = true;
      b.armor_failed = in_order_->armor_failed();
      b.read_error = errno;
      b.in_length = 0;
      done_.store(true, std::memory_order_release);
      return true;
    }
    b.in_length = have + size_t(got);
    b.at_end = b.in_length < capacity();
    if (!b.at_end) {
      const int64_t more = in_order_->read(&peek_, 1);
      if (more < 0) {
        b.read_failed = true;
        b.armor_failed = in_order_->armor_failed();
        b.read_error = errno;
        done_.store(true, std::memory_order_release);
        return true;
      }
      peeked_ = more == 1;
      b.at_end = more == 0;
    }
    if (b.at_end) done_.store(true, std::memory_order_release);
    return true;
  }

  void make(Block& b, uint64_t item) {
    b.first_chunk = item * kBlockChunks;
    if (!in_order_) {
      const uint64_t start = item * capacity();
      b.in_length = size_t(std::min<uint64_t>(capacity(), stream_length_ - std::min(stream_length_, start)));
      b.at_end = item + 1 == items_;
      const int64_t got = pread_full(source_, b.in.get(), b.in_length, source_at_ + start);
      b.read_failed = got < 0;
      b.armor_failed = false;
      b.read_error = b.read_failed ? errno : 0;
      b.short_read = !b.read_failed && size_t(got) != b.in_length;
      if (b.read_failed || b.short_read) return;
    }
    if (b.read_failed) return;
    b.chunks = b.in_length == 0 ? 1 : (b.in_length + in_chunk() - 1) / in_chunk();
    age::ChunkCipher& cipher = ciphers_[std::this_thread::get_id() == caller_ ? 0 : 1];
    b.out_length = 0;
    b.good_chunks = 0;
    b.fault = {};
    b.seal_failed = false;
    for (size_t j = 0; j < b.chunks; ++j) {
      const size_t from = j * in_chunk();
      const size_t n = std::min(in_chunk(), b.in_length - std::min(b.in_length, from));
      const bool last_here = j + 1 == b.chunks;
      if (encrypting_) {
        if (!cipher.seal(key_, b.first_chunk + j, b.at_end && last_here, b.in.get() + from, n,
                         b.out.get() + j * kSealedChunkSize)) {
          b.seal_failed = true;
          return;
        }
        b.out_length += n + age::kTagSize;
        ++b.good_chunks;
        continue;
      }
      const age::ChunkResult r = age::open_stream_chunk(cipher, key_, b.first_chunk + j, b.at_end && last_here,
                                                        b.in.get() + from, n, b.out.get() + j * kPlainChunkSize);
      if (r.released) {
        b.out_length += r.plain;
        ++b.good_chunks;
      }
      if (r.error.fault != age::PayloadFault::none) {
        b.fault = r.error;
        return;
      }
    }
  }

  bool stop(Outcome o, int e) {
    outcome_ = o;
    error_ = e;
    return false;
  }

  bool use(const Block& b) {
    if (b.read_failed) return stop(b.armor_failed ? Outcome::armor_failed : Outcome::read_failed, b.read_error);
    if (b.short_read) return stop(Outcome::changed, 0);
    if (b.seal_failed) return stop(Outcome::seal_failed, 0);
    read_total_ += b.in_length;
    if (b.out_length > 0 && output_ >= 0) {
      bool wrote;
      if (armor_) {
        text_.clear();
        armor_->write(b.out.get(), b.out_length, text_);
        wrote = write_full(output_, text_.data(), text_.size());
      } else {
        wrote = write_full(output_, b.out.get(), b.out_length);
      }
      if (!wrote) return stop(Outcome::write_failed, errno);
    }
    plain_total_ += encrypting_ ? b.in_length : b.out_length;
    chunks_done_ += b.good_chunks;
    progress_.done_before = progress_.done;
    progress_.done += b.in_length;
    progress_.chunk_number = chunks_done_;
    progress_.chunk_bytes = b.in_length;
    if (b.fault.fault != age::PayloadFault::none) {
      fault_ = b.fault;
      return stop(Outcome::fault, 0);
    }
    face_.progress(progress_);
    if (face_.abandon()) return stop(Outcome::abandoned, 0);
    if (!b.at_end) return true;
    return stop(Outcome::done, 0);
  }

  bool encrypting_;
  const age::PayloadKey& key_;
  int source_;
  InOrder* in_order_;  // null: the source is read at offsets
  uint64_t source_at_;
  uint64_t stream_length_;
  uint64_t items_ = 0;
  int output_;
  age::ArmorEncoder* armor_;
  JobProgress& progress_;
  JobFace& face_;
  std::thread::id caller_;
  age::ChunkCipher ciphers_[2];  // [0] the caller's, [1] the worker's
  std::atomic<bool> done_{false};
  bool peeked_ = false;
  uint8_t peek_ = 0;
  std::string text_;
  Outcome outcome_ = Outcome::read_failed;
  int error_ = EIO;
  uint64_t read_total_ = 0, plain_total_ = 0, chunks_done_ = 0;
  age::PayloadError fault_;
  Block blocks_[kRingBlocks];
  Crew crew_;
};

JobFailure failure_of(age::PayloadFault f) {
  switch (f) {
    case age::PayloadFault::truncated: return JobFailure::cut_short;
    case age::PayloadFault::trailing_data: return JobFailure::trailing_data;
    case age::PayloadFault::short_chunk:
    case age::PayloadFault::bad_chunk:
    case age::PayloadFault::none: break;
  }
  return JobFailure::payload_damaged;
}

// One age run; lives in secret pages (the file key, the payload key and the
// identities it copies).
class AgeJob : RunFiles {
 public:
  AgeJob(const JobRequest& rq, JobFace& face, const uint8_t* prefix, size_t n)
      : RunFiles(rq, face), prefix_(prefix, prefix + n) {}

  JobResult run() {
    result_.level = kLevelAge;
    plan_.level = kLevelAge;
    bool ok = open_source();
    if (ok) ok = rq_.encrypting ? make_header() && open_output() && write_header() : read_header() && open_output();
    if (ok) ok = body() && finish();
    if (ok) result_.failure = JobFailure::none;
    return std::move(result_);
  }

 private:

  // ---- encrypting ----------------------------------------------------------

  bool make_header() {
    face_.writing_header();
    result_.armored = rq_.armor;
    const bool pass = rq_.passphrase_size() > 0;
    if (pass == !rq_.recipients.empty()) return fail(pass ? JobFailure::key_kind : JobFailure::no_key, rq_.source_path);
    if (pass && (rq_.work_factor < 1 || rq_.work_factor > age::kScryptMaxWorkFactor))
      return fail(JobFailure::work_factor_too_high, rq_.source_path);
    if (!age::new_file_key(file_key_)) return fail(JobFailure::no_key, rq_.source_path);
    bool made;
    if (pass) {
      face_.deriving_key();
      made = age::passphrase_header(file_key_, age::SecretBytes(rq_.passphrase(), rq_.passphrase_size()), header_,
                                    rq_.work_factor);
      result_.scrypt_recipients = 1;
      result_.work_factor = rq_.work_factor;
    } else {
      made = age::recipients_header(file_key_, rq_.recipients, header_);
      result_.x25519_recipients = uint32_t(rq_.recipients.size());
    }
    uint8_t nonce[age::kPayloadNonceSize];
    if (!made || !age::new_payload_nonce(nonce) || !age::derive_payload_key(file_key_, nonce, payload_key_))
      return fail(JobFailure::no_key, rq_.source_path);
    header_.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    return true;
  }

  bool write_header() {
    result_.header_done = true;
    const int out = output_fd();
    if (out < 0) return true;
    std::string text;
    const std::string* sent = &header_;
    if (rq_.armor) {
      armor_.write(reinterpret_cast<const uint8_t*>(header_.data()), header_.size(), text);
      sent = &text;
    }
    if (!write_full(out, sent->data(), sent->size())) return fail(JobFailure::write_failed, plan_.output_path, errno);
    return true;
  }

  // ---- decrypting ----------------------------------------------------------

  bool read_header() {
    face_.reading_header();
    // The format: binary, or armored after optional whitespace.
    uint8_t first[128];
    size_t first_n = prefix_.size();
    if (rq_.source_fd < 0) {
      const int64_t got = pread_full(source_fd(), first, sizeof first, 0);
      if (got < 0) return fail(JobFailure::read_failed, rq_.source_path, errno);
      first_n = size_t(got);
    } else {
      std::memcpy(first, prefix_.data(), std::min(first_n, sizeof first));
    }
    const bool armored = !age::looks_like_age(first, first_n) && age::looks_armored(first, first_n);
    result_.armored = armored;
    in_.reset(new InOrder(source_fd(), armored));
    if (!prefix_.empty()) in_->already_read(prefix_.data(), prefix_.size());

    // The header, read in pieces until it parses.
    std::vector<uint8_t> head;
    age::Header header;
    size_t header_len = 0;
    for (;;) {
      const size_t at = head.size();
      head.resize(at + 4096);
      const int64_t got = in_->read(head.data() + at, 4096);
      if (got < 0) {
        if (in_->armor_failed()) return fail(JobFailure::armor_damaged, rq_.source_path);
        return fail(JobFailure::read_failed, rq_.source_path, errno);
      }
      head.resize(at + size_t(got));
      const age::HeaderParse p = age::parse_header(head.data(), head.size(), header, header_len);
      if (p == age::HeaderParse::ok) break;
      if (p == age::HeaderParse::malformed) return fail(header_fault(head), rq_.source_path);
      if (size_t(got) < 4096) return fail(head.empty() ? JobFailure::not_encrypted : JobFailure::cut_short,
                                          rq_.source_path);
    }
    const age::HeaderSummary s = age::describe_header(header);
    result_.x25519_recipients = uint32_t(s.x25519);
    result_.scrypt_recipients = uint32_t(s.scrypt);
    result_.work_factor = s.scrypt_work_factor;
    if (!s.well_formed) return fail(JobFailure::header_damaged, rq_.source_path);
    const bool pass = rq_.passphrase_size() > 0;
    // Nothing is derived (and the face asks for nothing) for a work factor
    // this program will not compute.
    if (s.scrypt > 0 && s.scrypt_work_factor > age::kScryptMaxWorkFactor)
      return fail(JobFailure::work_factor_too_high, rq_.source_path);
    if (s.scrypt > 0 && !pass) return fail(JobFailure::key_kind, rq_.source_path);
    if (s.scrypt == 0 && s.x25519 > 0 && rq_.identities.empty()) return fail(JobFailure::key_kind, rq_.source_path);
    // The output's name: NAME.age gives NAME.  Known before any key is
    // derived, so a file with no name to go to costs no scrypt.
    if (!rq_.out_name.empty()) {
      out_name_ = rq_.out_name;
    } else if (!rq_.check_only && rq_.out_fd < 0) {
      const std::string name = rq_.source_name.empty() ? host_base_name(rq_.source_path) : rq_.source_name;
      if (name.size() <= kSuffixSize || name.compare(name.size() - kSuffixSize, kSuffixSize, kSuffix) != 0)
        return fail(JobFailure::no_output_name, rq_.source_path);
      out_name_ = name.substr(0, name.size() - kSuffixSize);
      // A later run's sweep would take such a file for a killed run's
      // leftover (and an age output keeps its source's old date).
      if (is_pending_temporary_name(out_name_)) return fail(JobFailure::temporary_name, rq_.source_path);
    }
    {
      age::Identities ids;
      ids.x25519.assign(rq_.identities.begin(), rq_.identities.end());
      if (pass && s.scrypt > 0) {
        ids.passphrases.emplace_back(rq_.passphrase(), rq_.passphrase_size());
        face_.deriving_key();
      }
      switch (age::unwrap_file_key(header, ids, file_key_)) {
        case age::UnwrapResult::ok: break;
        case age::UnwrapResult::no_match: return fail(JobFailure::wrong_key, rq_.source_path);
        case age::UnwrapResult::work_factor_too_high: return fail(JobFailure::work_factor_too_high, rq_.source_path);
        case age::UnwrapResult::malformed:
        case age::UnwrapResult::hmac_failure: return fail(JobFailure::header_damaged, rq_.source_path);
      }
    }
    result_.header_done = true;
    // The nonce follows the header.
    while (head.size() < header_len + age::kPayloadNonceSize) {
      uint8_t more[age::kPayloadNonceSize];
      const size_t want = header_len + age::kPayloadNonceSize - head.size();
      const int64_t got = in_->read(more, want);
      if (got < 0) {
        if (in_->armor_failed()) return fail(JobFailure::armor_damaged, rq_.source_path);
        return fail(JobFailure::read_failed, rq_.source_path, errno);
      }
      head.insert(head.end(), more, more + got);
      if (size_t(got) < want) return fail(JobFailure::cut_short, rq_.source_path);
    }
    if (!age::derive_payload_key(file_key_, head.data() + header_len, payload_key_))
      return fail(JobFailure::no_key, rq_.source_path);
    payload_at_ = header_len + age::kPayloadNonceSize;
    // A binary file's chunks are read at their offsets; anything else in
    // order, starting with what the header's reads took past the nonce.
    at_offsets_ = rq_.source_fd < 0 && !armored;
    if (!at_offsets_ && head.size() > payload_at_) in_->unread(head.data() + payload_at_, head.size() - payload_at_);

    return true;
  }

  // A header that does not parse: something else entirely, or an age
  // header with damage.
  static JobFailure header_fault(const std::vector<uint8_t>& head) {
    return age::looks_like_age(head.data(), head.size()) ? JobFailure::header_damaged : JobFailure::not_encrypted;
  }

  // ---- the output ------------------------------------------------------------

  // Encrypting, NAME.age; decrypting, the name found from the source's.
  // Either is the user's choice, not the file's.
  bool open_output() {
    if (rq_.encrypting)
      out_name_ = !rq_.out_name.empty() ? rq_.out_name
                  : (rq_.source_name.empty() ? host_base_name(rq_.source_path) : rq_.source_name) + kSuffix;
    return RunFiles::open_output(out_name_, false, false);
  }

  // ---- the body ----------------------------------------------------------------

  bool body() {
    const bool from_file = rq_.source_fd < 0;
    uint64_t stream_length = 0;
    bool offsets = false;
    if (rq_.encrypting) {
      offsets = from_file;
      stream_length = source_size_;
      if (!offsets) in_.reset(new InOrder(source_fd(), false));
    } else {
      offsets = at_offsets_;
      stream_length = source_size_ >= payload_at_ ? source_size_ - payload_at_ : 0;
    }
    plan_.length = from_file ? source_size_ : 0;
    progress_.length = plan_.length;
    face_.body_begins(plan_);
    // Decrypting a file read at offsets, the progress counts from the
    // payload's start.
    if (!rq_.encrypting && offsets) progress_.done = payload_at_;
    Pump pump(rq_.encrypting, payload_key_, source_fd(), offsets ? nullptr : in_.get(),
              rq_.encrypting ? 0 : payload_at_, stream_length, output_fd(), rq_.armor && rq_.encrypting ? &armor_ : nullptr,
              progress_, face_);
    if (!pump.allocate()) return fail(JobFailure::out_of_memory, rq_.source_path);
    const Outcome o = pump.run();
    result_.plain_bytes = pump.plain_total();
    result_.chunks = pump.chunks_done();
    switch (o) {
      case Outcome::done: break;
      case Outcome::write_failed: return fail(JobFailure::write_failed, plan_.output_path, pump.error());
      case Outcome::read_failed: return fail(JobFailure::read_failed, rq_.source_path, pump.error());
      case Outcome::armor_failed: return fail(JobFailure::armor_damaged, rq_.source_path);
      case Outcome::changed: return fail(JobFailure::source_changed, rq_.source_path);
      case Outcome::seal_failed: return fail(JobFailure::no_key, rq_.source_path);
      case Outcome::abandoned: return fail(JobFailure::declined, rq_.source_path);
      case Outcome::fault: {
        const age::PayloadError& f = pump.fault();
        result_.damage_chunk = f.chunk;
        result_.damage_offset = payload_at_ + f.offset;
        ++result_.damaged;
        // The chunks verified before it may be kept, cut there.
        if (rq_.keep_verified && !rq_.check_only && rq_.out_fd < 0 && finish()) result_.cut_kept = true;
        return fail(failure_of(f.fault), rq_.source_path);
      }
    }
    if (!rq_.encrypting && !at_offsets_ && !in_->whole()) return fail(JobFailure::armor_damaged, rq_.source_path);
    if (rq_.encrypting && rq_.armor && output_fd() >= 0) {
      std::string tail;
      armor_.finish(tail);
      if (!write_full(output_fd(), tail.data(), tail.size()))
        return fail(JobFailure::write_failed, plan_.output_path, errno);
    }
    // Read at offsets, every byte of the file's length was read.
    const uint64_t read = rq_.encrypting ? pump.read_total() : payload_at_ + pump.read_total();
    return source_unchanged(offsets ? &read : nullptr);
  }

  // The output takes the source's permission bits (less the umask) and its
  // modification time, then its name.
  bool finish() {
    if (!makes_output_file()) return true;
    if (result_.source.known) {
      keep_mode(result_.source.mode);
      if (!set_output_time({time_t(result_.source.mtime_sec), long(result_.source.mtime_nsec)})) return false;
    }
    return commit();
  }

  std::vector<uint8_t> prefix_;
  JobProgress progress_;
  std::string out_name_;
  uint64_t payload_at_ = 0;  // decrypting: where the chunks start (after the armor)
  bool at_offsets_ = false;
  std::unique_ptr<InOrder> in_;
  std::string header_;  // encrypting: the header and the nonce
  age::ArmorEncoder armor_;
  age::FileKey file_key_;
  age::PayloadKey payload_key_;
};

}  // namespace

JobResult run_age_file(const JobRequest& request, JobFace& face, const uint8_t* prefix, size_t n) {
  SecretBox<AgeJob> job(request, face, prefix, n);
  return job->run();
}

}  // namespace krf

// One whole-file encryption, decryption or check on host files, with no
// screen of its own: the source opened and held to the file chosen, the
// header written or read and checked, every chunk through the worker crew,
// the whole-file check, and the output put in place only when it is whole.
// Progress and every question go through a JobFace: krf answers it with its
// windows and boxes, the command line from its options.
//
// A run never touches a file the caller did not name: the source must still
// be the file chosen (device and inode) and must not change while it is
// read; an existing output is replaced only when the face agrees, and only
// once the new file is complete; a run that fails, stops or is killed leaves
// no output behind.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cipher/age_keys.hpp"
#include "cipher/file_format.hpp"
#include "cipher/header_extension.hpp"
#include "common/dos_time.hpp"
#include "common/host_identity.hpp"
#include "common/secret_memory.hpp"
#include "filerun/host_names.hpp"

namespace krf {

struct CrewTimes;  // filerun/crew.hpp

// The level that writes the age v1 format (age-encryption.org/v1) rather
// than krf's container (levels 0-3).  Decrypting and checking, the run tells
// the two formats apart by their first bytes.
constexpr uint8_t kLevelAge = 4;

enum class JobFailure : uint8_t {
  none,
  source_missing,   // nothing there, or no longer the file that was chosen
  source_unopened,  // there, but it cannot be opened for reading
  source_empty,     // zero bytes long
  source_changed,   // its length or time changed while it was read
  read_failed,
  no_key,           // no usable key
  wrong_key,        // the key check failed: another key, or not an encrypted file
  bad_stored_name,  // the name the header keeps is not a plain file name
  same_file,        // the output would be the source itself
  no_output,        // the output could not be started (err says why)
  write_failed,
  out_of_memory,
  declined,         // the face chose to stop: abandoned, or no to going on past damage
  name_taken,       // the face would not replace an existing output
  // The age format's own:
  not_encrypted,       // neither format: not an encrypted file (and no key for krf's container)
  header_damaged,      // the header is malformed, or its MAC does not match the file key
  armor_damaged,       // the ASCII armor breaks its rules
  payload_damaged,     // a chunk did not verify (result: damage_chunk, damage_offset)
  cut_short,           // the file ends before its final chunk (or inside its header)
  trailing_data,       // bytes follow the final chunk
  work_factor_too_high,  // the passphrase's work factor is over 22: nothing derived
  key_kind,            // a passphrase file given only identities, or a recipients' file only a passphrase
  no_output_name,      // decrypting: the source's name does not end in .age and no name was given
  temporary_name,      // decrypting: the name it would give has the form of the hidden temporaries
};

// What damage the face is asked about.
enum class Damage : uint8_t {
  header,  // the header CRC differs
  chunk,   // a chunk's CRC differs
  whole,   // every chunk passed, but the length or the whole-file check differs
};

// The progress of the body.
struct JobProgress {
  uint64_t length = 0;       // what done counts up to: the source's length (encrypting) or its body (decrypting)
  uint64_t done_before = 0;  // done before the chunk last handled
  uint64_t done = 0;
  uint64_t chunk_number = 0;  // 1-based, of the chunk last handled
  size_t chunk_bytes = 0;
};

// An output name that is taken, as the face sees it in the question.
struct JobOutput {
  std::string dir;       // host directory
  std::string name;      // the name asked for
  std::string existing;  // the host name it finds there (equal ignoring case)
  bool is_source = false;        // it is the file being read: never to be replaced
  bool written_by_batch = false; // this batch wrote it: to be asked about, never replaced unasked
  bool read_by_batch = false;    // the command or batch reads it, or has yet to: never to be replaced
  bool named_by_file = false;    // the name is the real name the encrypted file keeps
  // The name the file keeps (its real name or its 8.3 name) begins with a
  // dot: it may make a new file, but replaces one only when the user agrees
  // to that file by name (never by a standing setting such as --force or
  // auto-erase).
  bool hidden_name = false;
};

enum class OverwriteReply : uint8_t {
  replace,  // the new output replaces it once complete
  stop,     // the run ends (name_taken)
  renamed,  // the face changed out.dir / out.name: look again
};

// What the run is about to do, once the source and the header are known.
struct JobPlan {
  std::string source_path;
  std::string output_path;  // host path of the output ("" when it goes to a descriptor or nowhere)
  std::string output_name;  // its name
  bool real_name = false;   // decrypting: the name is the real name the header keeps
  uint8_t level = 0;
  uint64_t length = 0;      // what the progress counts
};

class JobFace {
 public:
  virtual ~JobFace() = default;
  // The header is about to be read (decrypting) or written (encrypting).
  virtual void reading_header() {}
  virtual void writing_header() {}
  // The output's name is known (decrypting: from the header); it may yet be
  // asked about.
  virtual void output_named(const std::string& /*name*/) {}
  // The output is settled; the body follows.
  virtual void body_begins(const JobPlan&) {}
  // After each block of up to 64 chunks (128 KiB).
  virtual void progress(const JobProgress&) {}
  // While the caller's thread waits for the worker.
  virtual void waiting() {}
  // After each block: true ends the run (nothing is kept).
  virtual bool abandon() { return false; }
  // Damage found: true goes on (the damaged bytes are kept as deciphered).
  virtual bool go_on(Damage what, const JobProgress& at) = 0;
  // A key is about to be derived from the passphrase (a second or two of
  // work and 256 MiB at the usual work factor).
  virtual void deriving_key() {}
  // The output's name is taken.
  virtual OverwriteReply output_exists(JobOutput& out) = 0;
  // The run failed; path is the host file concerned, err an errno where one is known.
  virtual void failed(JobFailure, const std::string& /*path*/, int /*err*/) {}
};

struct JobRequest {
  bool encrypting = true;
  uint8_t level = kLevelDesCbc;  // encrypting

  // The source: a host path, held to `expect` when that is known; or an
  // open descriptor (standard input), read to its end with no checks of
  // identity or length.
  std::string source_path;
  HostIdentity expect;
  int source_fd = -1;

  // Encrypting: the name the user knows the source by -- its host name, or
  // the name given for a stream -- and, from krf, the 8.3 name it is shown
  // by ("": the name's lone DOS name).  The run makes the rest: the 8.3
  // name the header keeps (and the base of SOURCEBASE.~NN), the real name it
  // keeps when that differs, the date (the file's; a stream's is now) and
  // the salt (the time of day).
  std::string source_name;
  std::string source_dos_name;

  // The output: a host directory and name; decrypting, an empty name takes
  // the real name the header keeps, else its 8.3 name.  Or a descriptor
  // (standard output), or nothing at all (check_only).
  std::string out_dir;
  std::string out_name;
  // How a taken output name is found: ignoring case, as DOS would find it
  // (krf); or exactly as the host spells it (the command line, which names
  // host files), so that readme.txt and README.TXT are two files.
  bool exact_output_name = false;
  int out_fd = -1;
  bool check_only = false;

  // Encrypting: the output is the first free name of SOURCEBASE.~00 ..
  // .~ZZ (out_name is not used), and a name taken while the run goes on
  // gives the next free one when the output takes its name.
  bool next_free_name = false;

  // The outputs a batch has written so far; the run adds its own.
  std::vector<HostIdentity>* batch_outputs = nullptr;
  // The files the command or batch reads, done or still to come: no run
  // replaces one of them.
  const std::vector<HostIdentity>* batch_sources = nullptr;

  // The age format (encrypting at kLevelAge; decrypting and checking
  // whenever the source is an age file).  Encrypting: a passphrase, or one
  // or more X25519 recipients; armor writes the ASCII armor.  Decrypting:
  // the passphrase and the identities to try.  The passphrase is its exact
  // bytes (set_passphrase); the work factor is log2 of scrypt's N, 1 to 22.
  std::vector<age::X25519Recipient> recipients;
  age::IdentityList identities;
  bool armor = false;
  unsigned work_factor = 18;
  // Decrypting age: when the payload fails (a chunk that does not verify,
  // the file cut short, bytes after the end), the output holds the chunks
  // verified before the failure and is put in place, cut there; the result
  // still fails and says so (cut_kept).  Otherwise nothing is kept.
  bool keep_verified = false;

  JobRequest() = default;
  JobRequest(const JobRequest&) = delete;
  JobRequest& operator=(const JobRequest&) = delete;

  // The key, up to 40 characters (a longer one is cut), NUL-terminated.
  void set_key(const char* k);
  const char* key() const { return key_->data(); }

  // The age passphrase, exactly these bytes (none: no passphrase).
  void set_passphrase(const void* bytes, size_t n);
  const uint8_t* passphrase() const { return passphrase_.data(); }
  size_t passphrase_size() const { return passphrase_.size(); }

 private:
  std::vector<uint8_t, SecretAllocator<uint8_t>> passphrase_;
  // In secret pages, wiped with the request.
  SecretBox<std::array<char, kKeyFieldSize>> key_;
};

struct JobResult {
  JobFailure failure = JobFailure::none;
  int error = 0;             // the errno the failure came with, 0 when none is known
  std::string failed_path;   // the host file the failure concerns
  SourceState source;       // as opened: the wipe after a run checks the file is still this
  std::string output_path;  // host path of the output written
  bool replaced = false;    // the output replaced a file that had its name
  uint64_t plain_bytes = 0;
  uint32_t damaged = 0;     // damage gone on past (header, chunks, whole file)
  bool whole_checked = false;  // decrypting: the header kept a length and check, and both matched
  bool header_done = false;  // the header was written, or read and its key check passed
  uint8_t level = 0;        // of the header
  // wrong_key, when the file itself shows it is not krf's container: it is
  // shorter than a header (read_length bytes), or its level byte is no level.
  bool shorter_than_header = false;
  bool no_level = false;
  uint8_t level_byte = 0;
  uint64_t read_length = 0;
  char stored_name[kNameFieldSize] = {};  // decrypting: the 8.3 name at byte 8
  std::string real_name;                  // decrypting: the real name kept, "" when none
  // Decrypting and checking krf's container: what else the header keeps of
  // the file -- its DOS date and time, and from the extension (an undamaged
  // header's only) its permission bits and its length.
  uint16_t kept_date = 0, kept_time = 0;
  bool kept_mode_known = false;
  uint16_t kept_mode = 0;
  bool kept_length_known = false;
  uint64_t kept_length = 0;
  // The age format (level kLevelAge):
  bool armored = false;          // the file is (or was written) in ASCII armor
  uint32_t x25519_recipients = 0;  // the header's X25519 stanzas
  uint32_t scrypt_recipients = 0;  // its scrypt stanzas (a passphrase)
  unsigned work_factor = 0;        // the scrypt stanza's log2 N
  uint64_t chunks = 0;             // chunks sealed, or opened and verified
  uint64_t damage_chunk = 0;       // payload failures: the chunk (0-based) ...
  uint64_t damage_offset = 0;      // ... and its byte offset in the age file (after the armor)
  bool cut_kept = false;           // keep_verified: the output is in place, cut at the failure
  bool ok() const { return failure == JobFailure::none; }
};

// Runs the request in its format: encrypting, the level's; decrypting and
// checking, the source's (an age file, binary or armored, else krf's
// container).
JobResult run_file(const JobRequest& request, JobFace& face);

// Knobs for the benchmarks; the programs never change them.
struct JobTuning {
  bool whole_check = true;  // off: no whole-file check is made, written or compared (to measure its cost)
  CrewTimes* times = nullptr;  // given: what each thread did with the body's blocks is added to it
};
extern JobTuning job_tuning;

}  // namespace krf

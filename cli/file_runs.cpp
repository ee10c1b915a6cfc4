/*
 * Takes one work item through its whole life: decides which key it needs, fills a JobRequest,
 * hands it to run_file, and turns the outcome into a message and a true or false. While run_file
 * works it calls back into CliFace, which answers from the options and remembers damage and
 * refused outputs. The JobResult and that memory are then read together, since the result alone
 * does not say why an output was refused or where a damaged file was given up. The RunContext
 * carries the state shared between items: the key, the progress line, and the lists of files read
 * and written. A source is wiped last, after its output is complete and has been reported.
 */
#include "cli/file_runs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cipher/age_armor.hpp"
#include "cipher/age_header.hpp"
#include "cipher/age_wrap.hpp"
#include "common/config_image.hpp"
#include "common/dos_time.hpp"
#include "common/file_io.hpp"
#include "common/posix_file.hpp"
#include "common/shown_text.hpp"
#include "filerun/age_job.hpp"
#include "filerun/file_job.hpp"
#include "filerun/wipe_core.hpp"

namespace krf::cli {

void say_error(ProgressLine& bar, const std::string& subject, const std::string& text) {
  bar.clear();
  std::fprintf(stderr, "krypsafe: %s: %s\n", subject.c_str(), text.c_str());
  std::fflush(stderr);
}

void say_note(const RunContext& context, const std::string& text) {
  // Returns before the bar is touched, so with -q the progress line stays as it is; a caller that
  // needs it gone clears it itself.
  if (context.options.quiet) return;
  context.bar.clear();
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// Every way of not getting a usable count ends in the default: no such name, not openable as a
// regular file, a record that does not read as ok, a count out of range. The count is not clamped:
// 120 gives 3, not 99. Callers can rely on a result from 1 to 99.
int configured_wipe_passes() {
  constexpr int kDefault = 3;
  const std::string name = existing_name(".", "KRF.CNF");
  if (name.empty()) return kDefault;
  RegularFile f;
  if (open_regular_file(name, O_RDONLY, f) != OpenRegular::ok) return kDefault;
  ConfigRecord r;
  const ConfigRead read = read_config_file(f.fd.get(), r);
  if (read != ConfigRead::ok || r.wipe_passes == 0 || r.wipe_passes > 99) return kDefault;
  return r.wipe_passes;
}

namespace {

// Both forms are passed whole, and only 1 takes the singular: 0 gives "0 bytes".
std::string plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// An errno of 0 is caught first, because strerror(0) would put a text of success into a line about
// a failure.
std::string errno_text(int e) { return e ? std::string(std::strerror(e)) : std::string("unknown error"); }

// The command line's face of a run: damage is gone past only for check and
// --keep-damaged, an existing output replaced only with --force (and never
// one this command wrote), and what happened is kept for the one line said
// afterwards.
class CliFace : public JobFace {
 public:
  explicit CliFace(const RunContext& c) : c_(c) {}

  // What the run met.
  bool header_damaged = false, whole_damaged = false;
  std::vector<uint64_t> chunks;  // numbers of the damaged chunks (the first few)
  uint64_t chunk_count = 0;      // how many were damaged
  // Set when go_on answers false. The two fields after it mean something only then; failure_text
  // uses the flag to tell a stop at damage from other declined runs.
  bool stopped_at_damage = false;
  Damage stopped_on = Damage::chunk;
  uint64_t stopped_chunk = 0;
  // Why output_exists refused. It stays none when nothing was in the way and also when --force let
  // the file be replaced, whereas taken_name is filled in both of those refusals and replacements.
  enum class Taken { none, exists, written_here, read_here, is_source, hidden } taken = Taken::none;
  std::string taken_name;
  uint64_t records = 0;  // chunk records handled

  void progress(const JobProgress& p) override {
    // Overwritten, not added up: after the run it holds the number from the last report, which the
    // line of a check prints as its count of chunks.
    records = p.chunk_number;
    c_.bar.update(p.done, p.length);
  }

  void deriving_key() override { c_.bar.say_now("deriving the key from the passphrase ..."); }

  // The damage is noted before the answer is chosen, so damage that stops the run is on record as
  // well. A check writes nothing and can go past all of it, which lets one run list every kind
  // met.
  bool go_on(Damage what, const JobProgress& at) override {
    switch (what) {
      case Damage::header: header_damaged = true; break;
      case Damage::whole: whole_damaged = true; break;
      case Damage::chunk:
        if (chunks.size() < kChunksNamed) chunks.push_back(at.chunk_number);
        ++chunk_count;
        break;
    }
    const bool go = c_.options.command == Command::check || c_.options.keep_damaged;
    if (!go) {
      stopped_at_damage = true;
      stopped_on = what;
      stopped_chunk = at.chunk_number;
    }
    return go;
  }

  // The order of the tests is the rule: --force is looked at after the four refusals, so it cannot
  // override any of them. The order also picks the message: an output that is the source and is
  // also among the files this command reads is reported as the file itself.
  OverwriteReply output_exists(JobOutput& out) override {
    taken_name = out.existing;
    if (out.is_source) {
      taken = Taken::is_source;
      return OverwriteReply::stop;
    }
    if (out.read_by_batch) {
      taken = Taken::read_here;
      return OverwriteReply::stop;
    }
    if (out.written_by_batch) {
      taken = Taken::written_here;
      return OverwriteReply::stop;
    }
    if (out.hidden_name) {
      taken = Taken::hidden;
      return OverwriteReply::stop;
    }
    if (c_.options.force) return OverwriteReply::replace;
    taken = Taken::exists;
    return OverwriteReply::stop;
  }

  // "chunks 3, 7 and 2 more", "chunk 12".
  std::string chunk_list() const {
    // With damage in chunks 3, 7, 9, 12, 15 and 18, the vector holds the first five and
    // chunk_count is 6, which gives "chunks 3, 7, 9, 12, 15 and 1 more".
    std::string s = chunk_count == 1 ? "chunk " : "chunks ";
    for (size_t i = 0; i < chunks.size(); ++i) s += (i ? ", " : "") + std::to_string(chunks[i]);
    if (chunk_count > chunks.size()) s += " and " + std::to_string(chunk_count - chunks.size()) + " more";
    return s;
  }
  // Every kind of damage met, for check and --keep-damaged.
  std::string damage_list() const {
    std::string s;
    // Puts "; " between parts but not before the first. A bad header and one bad chunk, number 4,
    // give "the header differs from its CRC; chunk 4 differs from the CRC kept".
    auto add = [&](const std::string& part) { s += (s.empty() ? "" : "; ") + part; };
    if (header_damaged) add("the header differs from its CRC");
    if (chunk_count) add(chunk_list() + (chunk_count == 1 ? " differs" : " differ") + " from the CRC kept");
    if (whole_damaged) add("the length or the whole-file check differs (records lost, swapped or changed)");
    return s;
  }

 private:
  // Bounds both the vector and the length of the message, however many chunks are damaged;
  // chunk_count goes on counting past it.
  static constexpr size_t kChunksNamed = 5;
  // A reference, so the context must outlive the face. It is const, but the bar it refers to can
  // still be updated.
  const RunContext& c_;
};

const char kNotSame[] = "the file is not the same as when it was encrypted";

// The one line a failed run gets, after the subject (the source as given).
// What a failed age payload left: on standard output, in a kept output, or nothing.
std::string payload_tail(const JobResult& r, const std::string& output, bool to_stdout, bool checking) {
  if (checking) return "";
  // Bytes already sent to standard output cannot be taken back, so plain_bytes decides whether the
  // user is told of a partial result.
  if (to_stdout) return r.plain_bytes ? "; standard output stops short" : "; nothing written";
  if (r.cut_kept)
    return "; the " + std::to_string(r.chunks) + (r.chunks == 1 ? " chunk" : " chunks") +
           " verified before it kept as " + shown(output) + ", cut there";
  return "; nothing written (--keep-damaged keeps the chunks verified before it)";
}

// Reads a different part of the result for each failure; face matters only for name_taken and
// declined. The switch has no default, so a compiler that warns about unhandled enumerators can
// point out a new JobFailure that has no text here.
std::string failure_text(const CliFace& face, const JobResult& r, const std::string& output, bool to_stdout,
                         bool encrypting, bool checking, const CliKey& key, bool from_stdin) {
  // Taken from the result and not from the options: when decrypting, the format is a property of
  // the file.
  const bool age = r.level == kLevelAge;
  // check writes nothing, so its lines do not say that nothing was written.
  const std::string nothing = checking ? "" : ": nothing written";
  switch (r.failure) {
    case JobFailure::none: return "";
    case JobFailure::source_missing:
      // An error of 0 means that no system call failed but the name now leads to another file.
      // ENOTDIR counts as "no such file", since it says that a part of the path is not a
      // directory.
      return r.error ? (r.error == ENOENT || r.error == ENOTDIR ? "no such file" : errno_text(r.error))
                      : "no longer the file that was found (another has taken its name)";
    case JobFailure::source_unopened:
      return r.error ? "unable to open: " + errno_text(r.error) : "not a regular file";
    case JobFailure::source_empty:
      if (encrypting)
        return "an empty file: krf refuses empty files at its levels (the age level, the default, takes them): "
               "nothing written";
      return "not an encrypted file (an empty file)";
    case JobFailure::source_changed:
      return to_stdout ? "the file changed while it was read: what went to standard output is incomplete and "
                         "must be discarded"
                       : "the file changed while it was read: nothing kept";
    case JobFailure::read_failed:
      return "could not read the input file: " + errno_text(r.error) +
             (to_stdout ? ": what went to standard output is incomplete and must be discarded" : ": nothing kept");
    case JobFailure::no_key:
      // Reached when the key was read under age's rules but the file turned out to be in krf's
      // format, as can happen with a stream. take_line then accepts the line, clears key.text and
      // keeps the reason in krf_error. A passphrase of 60 characters, for example, is fine for age
      // but over the 40 that krf's key takes.
      if (!age && !key.krf_error.empty()) return "a file in krf's format, and the key does not keep krf's rules: " + key.krf_error;
      return "no key";
    case JobFailure::wrong_key:
      if (age && r.scrypt_recipients) return "wrong passphrase" + nothing;
      if (age) return "no identity given opens this file (it is encrypted to other recipients)" + nothing;
      if (r.shorter_than_header)
        return "not an encrypted file (" + plural(r.read_length, "byte", "bytes") + ", shorter than a header of " +
               std::to_string(kHeaderSize) + ")";
      // A file that begins with the letter H has the first byte 48h, and that is how the message
      // shows it.
      if (r.no_level) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%02Xh", unsigned(r.level_byte));
        return std::string("not an encrypted file (its first byte, ") + byte + ", is no level)";
      }
      // Here the length and the level byte are plausible, so a wrong key and a file that was never
      // encrypted look alike, and the text names both.
      return "not the same key as used to encrypt the file, or not an encrypted file";
    case JobFailure::not_encrypted: return "not an age file" + nothing;
    case JobFailure::header_damaged:
      return "the age header is damaged (malformed, or its MAC does not match the key)" + nothing;
    case JobFailure::armor_damaged: return "the ASCII armor is damaged" + nothing;
    case JobFailure::payload_damaged:
      // damage_chunk counts from 0 and is shown from 1: a value of 0 is "chunk 1". The chunk
      // numbers held by CliFace are printed as they come, without this step.
      return "chunk " + std::to_string(r.damage_chunk + 1) + " (at byte " + std::to_string(r.damage_offset) +
             ") does not verify: the file is damaged or was changed" + payload_tail(r, output, to_stdout, checking);
    case JobFailure::cut_short:
      // Without a complete header no payload was reached, so payload_tail has nothing to describe.
      if (!r.header_done) return "the file is cut short inside its header" + nothing;
      return "the file is cut short: it ends before its final chunk (at byte " + std::to_string(r.damage_offset) + ")" +
             payload_tail(r, output, to_stdout, checking);
    case JobFailure::trailing_data:
      return "bytes follow the end of the encrypted data (at byte " + std::to_string(r.damage_offset) + ")" +
             payload_tail(r, output, to_stdout, checking);
    case JobFailure::work_factor_too_high:
      // The limit is written out in the text and not built from age::kScryptMaxWorkFactor, so a
      // change of that constant has to be made here too.
      return "the passphrase's work factor is " + std::to_string(r.work_factor) +
             ", over 22 (more memory and time than is reasonable): not tried";
    case JobFailure::key_kind:
      if (encrypting) return "give recipients or a passphrase, not both";
      if (r.scrypt_recipients) return "this file is encrypted with a passphrase, and only --identity was given";
      return "this file is encrypted to recipients: give --identity PATH (a passphrase does not open it)";
    case JobFailure::no_output_name:
      if (from_stdin) return "an age file keeps no name, and standard input has none to give it: use --stdout";
      return "its name does not end in .age, so there is no name to decrypt it to: rename it, or use --stdout";
    case JobFailure::temporary_name:
      return "its name without .age has the form of the hidden temporaries (.krf-*.tmp) that runs remove: "
             "rename it, or use --stdout";
    case JobFailure::bad_stored_name: return "the name kept in this file is not a plain file name" + nothing;
    case JobFailure::same_file: return "its output would be the file itself: nothing written";
    case JobFailure::no_output: return "unable to create " + shown(output) + ": " + errno_text(r.error);
    case JobFailure::write_failed:
      if (to_stdout)
        return r.error == EPIPE ? "standard output was closed before the end"
                                 : "could not write standard output: " + errno_text(r.error);
      return "could not write the output file " + shown(output) + ": " + errno_text(r.error) + ": nothing kept";
    case JobFailure::out_of_memory: return "not enough memory";
    case JobFailure::name_taken:
      switch (face.taken) {
        case CliFace::Taken::written_here:
          return shown(output) + " was written by this command from another file: not replaced";
        case CliFace::Taken::is_source:
          return "its output " + shown(output) + " would be the file itself: nothing written";
        case CliFace::Taken::read_here:
          return "its output " + shown(output) + " is a file this command reads: not replaced";
        case CliFace::Taken::hidden:
          return "the name kept in this file, " + shown(output) +
                 ", begins with a dot and that file exists: not replaced, even with --force";
        case CliFace::Taken::exists:
        case CliFace::Taken::none: break;
      }
      // When krf's levels find no free name, run_one_file passes the output directory as output,
      // hence "in". In the other cases output is the file that stands in the way.
      if (encrypting && !age) return "no free name for the output in " + shown(output);
      return shown(output) + " exists: not replaced (--force replaces it)";
    case JobFailure::declined: {
      // Declined without recorded damage: go_on was not what stopped the run.
      if (!face.stopped_at_damage) return "stopped";
      std::string what;
      switch (face.stopped_on) {
        case Damage::header: what = "the header is damaged (its CRC differs): "; break;
        case Damage::chunk:
          what = "chunk " + std::to_string(face.stopped_chunk) + " is damaged (its CRC differs): ";
          break;
        case Damage::whole:
          what = "the length or the whole-file check differs (records lost, swapped or changed): ";
          break;
      }
      what += kNotSame;
      if (!to_stdout) return what + "; nothing written (--keep-damaged keeps it)";
      // The whole-file check can be judged only after the last record, when everything has already
      // been sent. Damage to the header or to a chunk stops the run earlier, so there plain_bytes
      // decides between a partial output and none.
      if (face.stopped_on == Damage::whole) return what + "; standard output has had all of it";
      return what + (r.plain_bytes ? "; standard output stops short" : "; nothing written");
    }
  }
  // Each case above returns, so this is left for a value outside the enumeration.
  return "failed";
}

// The output's path as the user would spell it.
std::string shown_output(const std::string& host_path) {
  // Drops one leading "./" and nothing else: "./a.txt" becomes "a.txt", while "../a.txt" stays, as
  // its first two characters are "..".
  return host_path.compare(0, 2, "./") == 0 ? host_path.substr(2) : host_path;
}

// Shows the pass number in place of a byte count. It only changes the text, so the caller begins
// the bar before the wipe and clears it afterwards.
class WipeLine : public WipeFace {
 public:
  explicit WipeLine(ProgressLine& bar) : bar_(bar) {}
  void pattern_begins(int pass, int passes, const WipePattern&, uint64_t) override {
    bar_.update_text("wiping: pass " + std::to_string(pass) + " of " + std::to_string(passes));
  }

 private:
  ProgressLine& bar_;
};

// The wipe after a run: only the file the run read, unchanged since, with
// no other name; else it stays and the line says why.
bool wipe_source(const WorkItem& item, const JobResult& r, RunContext& c, const std::string& done) {
  const std::string subject = shown(item.path);
  // Each refusal opens with what did succeed, so the user knows that the output exists. The
  // function still returns false, because the wipe asked for was not carried out.
  const std::string kept = done + ", but not wiped: ";
  if (item.via_link) {
    say_error(c.bar, subject, kept + "it is a symbolic link; the file it leads to is kept as it is");
    return false;
  }
  WipeTarget target;
  // Both the identity noted when the work list was made and the source as the run recorded it are
  // handed over, so a file that has since taken the name or been altered can be refused before a
  // byte is overwritten.
  switch (wipe_open(item.path, item.id, &r.source, target)) {
    case WipeRefusal::none: break;
    case WipeRefusal::linked:
      say_error(c.bar, subject,
                kept + "its data is also under another name (a hard link), which a wipe would destroy too; "
                       "kept as it is");
      return false;
    case WipeRefusal::changed:
      say_error(c.bar, subject, kept + "it changed after it was read; kept as it is");
      return false;
    case WipeRefusal::missing:
      say_error(c.bar, subject, kept + "it is gone, no longer the file that was read, or read-only");
      return false;
  }
  c.bar.begin(item.name);
  WipeLine line(c.bar);
  // Overwriting comes before deleting, and a failure in between keeps the name: deleting it then
  // would leave unwiped data on the disk with nothing pointing to it.
  if (const int e = wipe_overwrite(target, c.wipe_passes, line)) {
    say_error(c.bar, subject, done + ", but the wipe could not overwrite every byte (" + errno_text(e) +
                                  "): the file is kept");
    return false;
  }
  // The contents are already gone here, and only the name is left. It still counts as a failure,
  // as the user expects the file to have disappeared.
  if (!wipe_delete(target)) {
    say_error(c.bar, subject, done + " and overwritten, but its name could not be deleted");
    return false;
  }
  // Needed even though say_note clears the bar too: with -q say_note returns before doing so, and
  // the wipe's progress text would stay on the terminal.
  c.bar.clear();
  say_note(c, subject + ": wiped (" + std::to_string(c.wipe_passes) + (c.wipe_passes == 1 ? " pass)" : " passes)"));
  return true;
}

// What key a file needs, known before it is worked on so that the key is
// asked for only when one is needed, and in the way the file's format
// takes it.
enum class Need : uint8_t { none, krf_key, passphrase };

Need key_need(const WorkItem& item, const RunContext& c) {
  const CliOptions& o = c.options;
  const bool have_ids = c.age && !c.age->identities.empty();
  if (o.command == Command::encrypt) {
    if (!is_age_level(o.level)) return Need::krf_key;
    // Recipients are enough to encrypt with age; without them a passphrase is the one way left.
    // c.age may be null, which counts as no recipients.
    return c.age && !c.age->recipients.empty() ? Need::none : Need::passphrase;
  }
  // Identities given, no passphrase is asked for: a file they do not open
  // fails on its own.
  if (have_ids) return Need::none;
  // A stream cannot be looked at twice: the key is read as a passphrase,
  // which gives krf's key too where the line keeps krf's rules.
  if (is_stream(item)) return Need::passphrase;
  // What is not a regular file is the run's to refuse: no key is asked for.
  RegularFile f;
  switch (open_regular_file(item.path, O_RDONLY, f)) {
    case OpenRegular::ok: break;
    case OpenRegular::failed: return Need::krf_key;
    case OpenRegular::not_regular:
    case OpenRegular::not_chosen: return Need::none;
  }
  // At most 64 KiB is looked at, or less if age's own header limit is smaller. A header that does
  // not fit fails to parse below and falls to the passphrase answer.
  std::vector<uint8_t> head(age::kMaxHeaderSize < 65536 ? age::kMaxHeaderSize : 65536);
  const int64_t got = read_full(f.fd.get(), head.data(), head.size());
  // An empty or unreadable file is left for the run to report, without asking for a key first.
  if (got <= 0) return Need::none;
  head.resize(size_t(got));
  // Whatever does not begin like age is taken to be in krf's format, so the key is read under
  // krf's stricter rules.
  if (!starts_like_age(head.data(), head.size())) return Need::krf_key;
  std::vector<uint8_t> binary;
  if (!age::looks_like_age(head.data(), head.size())) {
    age::ArmorDecoder d;
    // The text begins like age but is not the binary form, so it is decoded as armor. The result
    // of write is not looked at: the bytes that came out go to parse_header, which settles the
    // question.
    d.write(head.data(), head.size(), binary);
  } else {
    binary.swap(head);
  }
  age::Header h;
  size_t len = 0;
  // A header that cannot be read does not show which key it wants, so a passphrase is asked for
  // and the run gives the verdict.
  if (age::parse_header(binary.data(), binary.size(), h, len) != age::HeaderParse::ok) return Need::passphrase;
  const age::HeaderSummary sum = age::describe_header(h);
  // A passphrase is asked for only if it could help. A file encrypted to recipients alone, or one
  // whose work factor is over the limit, gets no prompt; failure_text has a line for each of these
  // (key_kind, work_factor_too_high).
  return sum.scrypt > 0 && sum.scrypt_work_factor <= age::kScryptMaxWorkFactor ? Need::passphrase : Need::none;
}


// What a file of krf's container keeps of the file it was made from:
// keeps "Quarterly Report.xlsx", 0640, 12345 bytes, 2026-12-18 14:02 (the
// mode and the length only when the header's extension has them).
std::string kept_text(const JobResult& r) {
  // The same preference as in run_one_file, where the output is named: real_name if there is one,
  // otherwise stored_name.
  const std::string name = r.real_name.empty() ? std::string(r.stored_name) : r.real_name;
  std::string s = "keeps \"" + shown(name) + "\"";
  char buf[48];
  if (r.kept_mode_known) {
    // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100640 is
    // shown as 0640.
    std::snprintf(buf, sizeof buf, ", %04o", unsigned(r.kept_mode & 07777));
    s += buf;
  }
  if (r.kept_length_known) s += ", " + plural(r.kept_length, "byte", "bytes");
  std::snprintf(buf, sizeof buf, ", %04u-%02u-%02u %02u:%02u", dos_year(r.kept_date), dos_month(r.kept_date),
                dos_day(r.kept_date), dos_hour(r.kept_time), dos_minute(r.kept_time));
  return s + buf;
}

// True means that everything asked for was done, the wipe included. Damage that was gone past
// still gives false, even when an output was kept.
bool run_one_file(const WorkItem& item, RunContext& c) {
  const CliOptions& o = c.options;
  const bool encrypting = o.command == Command::encrypt;
  const bool from_stdin = item.kind == WorkItem::Kind::standard_input;
  const std::string subject = from_stdin ? "standard input" : shown(item.path);

  // Standard output appended to the file read -- named, or standard input
  // itself -- would grow as it is read: refused before anything is asked.
  if (o.to_stdout) {
    struct stat out, in;
    // Only a regular file can grow under its own reader. Without the S_ISREG test, a terminal
    // serving as both standard input and standard output would have equal identities and be
    // refused.
    const bool same = ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
                      (from_stdin ? ::fstat(STDIN_FILENO, &in) == 0 && identity_of(in) == identity_of(out)
                                  : identity_of(out) == item.id);
    if (same) {
      say_error(c.bar, subject, "standard output is this file itself (input file is output file): nothing done");
      return false;
    }
  }

  const Need need = key_need(item, c);
  // want_key may fill the key that c.key refers to, so the key must not be copied into the request
  // before this call. On false, the reason has already been printed, and key_missing tells the
  // caller to stop the command.
  if (need != Need::none && c.want_key && !c.want_key(need == Need::krf_key ? KeyRules::krf : KeyRules::age)) {
    c.key_missing = true;
    return false;
  }
  const bool age_enc = encrypting && is_age_level(o.level);

  JobRequest rq;
  rq.encrypting = encrypting;
  rq.level = o.level;
  rq.set_key(c.key.text);
  // The passphrase is held back when age encrypts to recipients, because a run takes one or the
  // other; given both it ends in the key_kind failure.
  if (c.key.line_size && !(age_enc && c.age && !c.age->recipients.empty()))
    rq.set_passphrase(c.key.line, c.key.line_size);
  if (c.age) {
    if (encrypting) rq.recipients = c.age->recipients;
    else rq.identities = c.age->identities;
  }
  rq.armor = o.armor;
  rq.work_factor = o.work_factor;
  // --keep-damaged works in two ways: for krf's format go_on answers yes to damage, while for age
  // this flag keeps the chunks verified before the damage.
  rq.keep_verified = o.keep_damaged;
  // Declared outside the branch because rq.source_fd is a bare number: the descriptor has to stay
  // open until run_file has returned.
  Fd pipe_fd;
  if (from_stdin) {
    rq.source_fd = STDIN_FILENO;
    rq.source_path = "-";
  } else if (item.kind == WorkItem::Kind::pipe) {
    // The pipe the user named, opened now: the open waits for a writer, as
    // reading a named pipe does.
    pipe_fd = Fd(::open(item.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (pipe_fd.get() < 0) {
      say_error(c.bar, subject, "unable to open: " + errno_text(errno));
      return false;
    }
    // Tests the descriptor that was opened and not the path, since the name may have come to mean
    // another file since the work list was made.
    if (::fstat(pipe_fd.get(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
      say_error(c.bar, subject, "no longer the pipe that was found (another file has taken its name)");
      return false;
    }
    rq.source_fd = pipe_fd.get();
    rq.source_path = item.path;
  } else {
    rq.source_path = item.path;
    // A regular file is passed by path, so its identity goes along; it lets the run notice that
    // another file has taken the name.
    rq.expect = item.id;
  }

  if (encrypting) rq.source_name = !o.name.empty() ? o.name : item.name;
  // Decrypting from standard input leaves source_name empty, which is the case the no_output_name
  // message for standard input speaks of.
  if (!encrypting && !from_stdin) rq.source_name = item.name;

  if (o.command == Command::check) {
    rq.check_only = true;
  } else if (o.to_stdout) {
    rq.out_fd = STDOUT_FILENO;
  } else {
    if (!o.out_dir.empty()) {
      struct stat st;
      // EEXIST after a failed stat means that something else created the name in between, which is
      // as good as having made it here. This must come before make_out_dirs, which works below
      // this directory.
      if (::stat(o.out_dir.c_str(), &st) != 0 && ::mkdir(o.out_dir.c_str(), 0777) != 0 && errno != EEXIST) {
        say_error(c.bar, subject, "unable to create the directory " + shown(o.out_dir) + ": " + errno_text(errno));
        return false;
      }
    }
    if (!item.out_rel.empty()) {
      if (const int e = make_out_dirs(o.out_dir, item.out_rel)) {
        say_error(c.bar, subject, "unable to create the directory " + shown(item.out_dir) + ": " + errno_text(e));
        return false;
      }
    }
    rq.out_dir = item.out_dir;
    rq.exact_output_name = true;  // host names: readme.txt is not README.TXT
    if (encrypting && !age_enc) {
      rq.next_free_name = true;  // DOSBASE.~00, or the next free name
    }
  }
  // The run gets pointers to the context's own lists, so they are shared by all items of the
  // command. Nothing in this function adds to written itself.
  rq.batch_outputs = &c.written;
  rq.batch_sources = &c.sources;

  CliFace face(c);
  c.bar.begin(from_stdin ? std::string("standard input") : item.name);
  const JobResult r = run_file(rq, face);
  c.bar.clear();

  // The output as the messages name it.
  std::string output = r.output_path.empty() ? std::string() : shown_output(r.output_path);
  if (output.empty() && !rq.out_dir.empty() && encrypting && !age_enc) {
    output = item.out_dir;  // the directory with no free name left
  } else if (output.empty() && !rq.out_dir.empty()) {
    // The name refused by output_exists comes first, as it is the one the message is about;
    // without it, the name kept in the file is used.
    const std::string name = face.taken_name.empty() ? (r.real_name.empty() ? r.stored_name : r.real_name)
                                                     : face.taken_name;
    // An age output the run could not make is named by the path it tried.
    if (name.empty() && r.failure == JobFailure::no_output && !r.failed_path.empty())
      output = shown_output(r.failed_path);
    else
      output = shown_join(item.out_dir, name);
  }
  if (!r.ok()) {
    say_error(c.bar, subject,
              failure_text(face, r, output, o.to_stdout, encrypting, o.command == Command::check, c.key, from_stdin));
    return false;
  }

  // No test of r.damaged is needed for age: a chunk or MAC that does not verify is a failure and
  // was reported above.
  if (o.command == Command::check && r.level == kLevelAge) {
    std::string keys;
    if (r.scrypt_recipients) keys = "a passphrase (work factor " + std::to_string(r.work_factor) + ")";
    else keys = plural(r.x25519_recipients, "X25519 recipient", "X25519 recipients");
    say_note(c, subject + ": no damage: age" + (r.armored ? " (armored)" : "") + ", " + keys + ", header MAC and " +
                    plural(r.chunks, "chunk", "chunks") + " right, " + plural(r.plain_bytes, "byte", "bytes"));
    return true;
  }
  if (o.command == Command::check) {
    // go_on lets a check run past damage, so the run itself ends well and r.damaged is what makes
    // the check fail.
    if (r.damaged) {
      say_error(c.bar, subject, "damaged: " + face.damage_list() + ": " + kNotSame);
      return false;
    }
    std::string note = subject + ": no damage: " + level_name(r.level) + ", key, header CRC and " +
                       std::to_string(face.records) + (face.records == 1 ? " chunk" : " chunks") + " right";
    note += r.whole_checked ? ", whole-file check right" : "; no whole-file check kept in this file";
    note += "; " + kept_text(r);
    say_note(c, note);
    return true;
  }
  // Returns before the wipe below, so a source that gave a damaged output keeps its data.
  if (r.damaged) {
    // --keep-damaged: the output is there, as deciphered, and still a failure.
    say_error(c.bar, subject,
              "damaged: " + face.damage_list() + ": " + kNotSame + "; " +
                  (o.to_stdout ? std::string("standard output has had all of it, as deciphered")
                               : "kept as " + shown(output) + ", as deciphered"));
    return false;
  }
  // Nothing is said and nothing is wiped after writing to standard output, even if --wipe was
  // given: there is no output file here whose completeness could justify it.
  if (o.to_stdout) return true;
  say_note(c, subject + " -> " + shown(output) + (r.replaced ? " (replaced the file that was there)" : ""));
  if (o.wipe) return wipe_source(item, r, c, (encrypting ? "encrypted into " : "decrypted into ") + shown(output));
  return true;
}

}  // namespace

// Only the last three kinds reach run_file. A skipped item counts as success, so it does not make
// the command fail, while a problem found when the list was made does.
bool run_item(const WorkItem& item, RunContext& context) {
  switch (item.kind) {
    case WorkItem::Kind::problem:
      say_error(context.bar, shown(item.path), item.message);
      return false;
    case WorkItem::Kind::skipped:
      say_note(context, shown(item.path) + ": " + item.message);
      return true;
    case WorkItem::Kind::directory: {
      const std::string& top = context.options.out_dir;
      struct stat st;
      int e = 0;
      // This kind of item needs an output directory: with an empty name both stat and mkdir fail,
      // and the item ends as a failure. An error here also keeps make_out_dirs from being tried.
      if (::stat(top.c_str(), &st) != 0 && ::mkdir(top.c_str(), 0777) != 0 && errno != EEXIST) e = errno;
      if (!e) e = make_out_dirs(top, item.out_rel);
      if (e) {
        say_error(context.bar, shown(item.path),
                  "unable to create the directory " + shown(item.out_dir) + ": " + errno_text(e));
        return false;
      }
      return true;
    }
    case WorkItem::Kind::file:
    case WorkItem::Kind::standard_input:
    case WorkItem::Kind::pipe:
      return run_one_file(item, context);
  }
  return false;
}

}  // namespace krf::cli

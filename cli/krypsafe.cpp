/*
 * Carries one encrypt, decrypt, check or keygen command from its arguments to its exit status.
 * keygen ends in its own branch; the other commands load the age keys given, check the standard
 * descriptors and the output directory, and turn the file arguments into work items for run_item.
 * The items share one RunContext with the key, the progress line and the sources' identities. A
 * key is read before the items when encrypting needs one, otherwise when an item asks for it
 * through want_key. A failed item does not stop the run, but a missing key does.
 */
#include "cli/krypsafe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cli/file_runs.hpp"
#include "cli/key_source.hpp"
#include "cli/options.hpp"
#include "cli/progress_line.hpp"
#include "cli/work_list.hpp"
#include "cipher/age_keys.hpp"
#include "common/file_io.hpp"
#include "common/ending_signals.hpp"
#include "common/pending_file.hpp"
#include "common/posix_file.hpp"
#include "common/secret_memory.hpp"
#include "common/secure_clear.hpp"
#include "common/shown_text.hpp"
#include "common/version.hpp"

namespace krf::cli {

namespace {

int usage_error(const std::string& text) {
  std::fprintf(stderr, "krypsafe: %s\nTry 'krypsafe --help' for more information.\n", text.c_str());
  return 2;
}

// The same status 2 as usage_error, without the hint at --help: the command line was well formed
// but cannot be carried out.
int nothing_done(const std::string& text) {
  std::fprintf(stderr, "krypsafe: %s\n", text.c_str());
  return 2;
}

// stat follows symbolic links, so a link to a directory counts; a path that cannot be examined
// counts as no directory.
bool parent_is_directory(const std::string& path) {
  struct stat st;
  return ::stat(host_parent(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A whole small file (a key file) read into secret pages; false with error.
bool read_secret_file(const std::string& path, std::vector<char, SecretAllocator<char>>& out, std::string& error) {
  RegularFile f;
  // Only a failed open carries an errno, in f.err; the other two refusals have none and get a
  // fixed text.
  switch (open_regular_file(path, O_RDONLY, f)) {
    case OpenRegular::ok: break;
    case OpenRegular::failed:
      error = shown(path) + ": " + std::strerror(f.err);
      return false;
    case OpenRegular::not_regular:
    case OpenRegular::not_chosen:
      error = shown(path) + ": not a regular file";
      return false;
  }
  constexpr size_t kMost = 1 << 20;
  // Sized once, to 1 << 20 = 1048576 bytes, before any secret is in it: the vector never has to
  // move its contents to a larger block, and the later resize only shrinks it.
  out.resize(kMost);
  const int64_t got = read_full(f.fd.get(), out.data(), kMost);
  if (got < 0) {
    error = shown(path) + ": " + std::strerror(errno);
    return false;
  }
  // No NUL is added, so callers must pass data() with size(). An empty file gives size 0 and is
  // left to the key parsers to judge.
  out.resize(size_t(got));
  return true;
}

// Gives the tail of a message; callers put the option or path in front. It names the line by
// number only, so a line holding a private key is never printed.
std::string key_file_problem(const age::KeyFileResult& r) {
  switch (r.status) {
    case age::KeyFileStatus::ok: break;
    case age::KeyFileStatus::bad_line: return "line " + std::to_string(r.line) + " is not a key of this kind";
    case age::KeyFileStatus::unsupported_line:
      return "line " + std::to_string(r.line) + " is a kind of age key this program does not take";
    case age::KeyFileStatus::no_keys: return "no keys in it";
  }
  return "";
}

// The recipients (--to, --to-file) and identities (--identity) given.
bool load_age_keys(const CliOptions& o, AgeKeys& keys, std::string& error) {
  // Stops at the first bad key, with keys perhaps partly filled; the caller then ends the program
  // without using them.
  for (const std::string& t : o.to) {
    age::X25519Recipient r;
    if (age::parse_recipient(t, r) != age::KeyStringStatus::ok) {
      error = "--to " + shown(t) + ": not an X25519 recipient (age1...)";
      return false;
    }
    keys.recipients.push_back(r);
  }
  for (const std::string& f : o.to_files) {
    std::vector<char, SecretAllocator<char>> text;
    if (!read_secret_file(f, text, error)) {
      // read_secret_file has already put the path in error, so only the option is added here; the
      // parse failure below has to name the file itself.
      error = "--to-file " + error;
      return false;
    }
    std::vector<age::X25519Recipient> got;
    const age::KeyFileResult r = age::parse_recipient_file(std::string_view(text.data(), text.size()), got);
    if (r.status != age::KeyFileStatus::ok) {
      error = "--to-file " + shown(f) + ": " + key_file_problem(r);
      return false;
    }
    keys.recipients.insert(keys.recipients.end(), got.begin(), got.end());
  }
  for (const std::string& f : o.identity_files) {
    std::vector<char, SecretAllocator<char>> text;
    if (!read_secret_file(f, text, error)) {
      error = "--identity " + error;
      return false;
    }
    // Identities are private keys, so the parsed list stays in a SecretBox, unlike the public
    // recipients above.
    SecretBox<age::IdentityList> got;
    const age::KeyFileResult r = age::parse_identity_file(std::string_view(text.data(), text.size()), *got);
    if (r.status != age::KeyFileStatus::ok) {
      error = "--identity " + shown(f) + ": " + key_file_problem(r);
      return false;
    }
    keys.identities.insert(keys.identities.end(), got->begin(), got->end());
  }
  return true;
}

// The local time's offset east of UTC, in seconds.
int32_t utc_offset(time_t t) {
  struct tm local;
  ::localtime_r(&t, &local);
  // Taken for the moment t, so summer time counts when it is in force then. Two hours east gives
  // 7200, five hours west -18000.
  return int32_t(local.tm_gmtoff);
}

// keygen: a new identity to PATH (never over a file that is there) or to
// standard output, its recipient on standard error unless the identity
// itself goes to a terminal (where its "# public key:" line is on show), as
// age-keygen does; keygen -y: the recipients of an identity file.
int keygen_main(const CliOptions& o) {
  if (!o.keygen_show.empty()) {
    std::vector<char, SecretAllocator<char>> text;
    std::string error;
    if (!read_secret_file(o.keygen_show, text, error)) return nothing_done(error);
    SecretBox<age::IdentityList> ids;
    const age::KeyFileResult r = age::parse_identity_file(std::string_view(text.data(), text.size()), *ids);
    if (r.status != age::KeyFileStatus::ok) return nothing_done(shown(o.keygen_show) + ": " + key_file_problem(r));
    for (const age::X25519Identity& id : *ids) {
      age::X25519Recipient rec;
      if (!age::recipient_of(id, rec)) return nothing_done(shown(o.keygen_show) + ": an identity with no recipient");
      std::printf("%s\n", age::format_recipient(rec).c_str());
    }
    std::fflush(stdout);
    return 0;
  }
  SecretBox<age::X25519Identity> id;
  age::X25519Recipient rec;
  // The order matters: a recipient is derived only from an identity that was really generated.
  if (!age::generate_identity(*id) || !age::recipient_of(*id, rec))
    return nothing_done("no random bytes from the system: no identity made");
  const time_t now = std::time(nullptr);
  // An ordinary string now holds the private key, so every way out from here on must clear it with
  // secure_clear first.
  std::string text = age::keygen_file_text(*id, int64_t(now), utc_offset(now));
  int status = 0;
  if (o.keygen_out.empty()) {
    // Written straight to the descriptor, so no copy of the identity stays behind in stdout's
    // buffer.
    if (!write_full(STDOUT_FILENO, text.data(), text.size())) status = 1;
  } else {
    PendingFile f;
    // EEXIST is looked for here and again after the commit, since a file of that name may appear
    // in between.
    if (const int e = pending_begin(f, o.keygen_out, false)) {
      secure_clear(text.data(), text.size());
      return e == EEXIST ? nothing_done(shown(o.keygen_out) + " exists: not replaced")
                         : nothing_done(shown(o.keygen_out) + ": " + std::strerror(e));
    }
    f.mode = 0600;
    // errno is taken at once, before another call can change it. A failed write skips the commit,
    // so a partial identity never gets the final name.
    int e = write_full(f.fd.get(), text.data(), text.size()) ? 0 : errno;
    if (!e) e = pending_commit(f);
    if (e) {
      secure_clear(text.data(), text.size());
      return nothing_done(shown(o.keygen_out) + (e == EEXIST ? " exists: not replaced" : ": " + std::string(std::strerror(e))));
    }
  }
  secure_clear(text.data(), text.size());
  if (!o.keygen_out.empty() || !::isatty(STDOUT_FILENO))
    std::fprintf(stderr, "Public key: %s\n", age::format_recipient(rec).c_str());
  return status;
}

// Cleans up, then restores the default action and raises the signal again, so that the parent
// process sees a death by that signal and not an ordinary exit. If the signal is blocked while its
// handler runs, it takes effect on return.
extern "C" void on_ending_signal(int sig) {
  key_terminal_restore_now();
  ProgressLine::end_now();
  pending_files_remove_now();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void install_signal_handlers() { handle_ending_signals(on_ending_signal); }

// Refusals that need no key come before the key is asked for, so nobody types a passphrase for a
// run that cannot start.
int krypsafe_main(int argc, const char* const* argv) {
  // A standard descriptor closed by the caller is opened on /dev/null, so
  // that no file this program opens takes its number (and messages meant
  // for standard error never go into an output).
  bool closed[3] = {};
  // Goes upwards because open returns the lowest free number: with 0 and 2 closed, the first open
  // gives 0 and the second 2.
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Remembered because the descriptor looks open from now on; without this, - would read as
    // empty and --stdout would vanish into /dev/null.
    closed[fd] = true;
    if (::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) return 2;
  }
  CliOptions o;
  std::string error;
  switch (parse_command_line(argc, argv, o, error)) {
    case ParseOutcome::help:
      std::fputs(kHelpText, stdout);
      std::fflush(stdout);
      return 0;
    case ParseOutcome::version:
      std::fputs(version_text("krypsafe").c_str(), stdout);
      std::fflush(stdout);
      return 0;
    case ParseOutcome::usage_error:
      return usage_error(error);
    case ParseOutcome::run:
      break;
  }

  if (o.command == Command::keygen) return keygen_main(o);

  // Declared before the context, which keeps a plain pointer to it and so must not outlive it.
  SecretBox<AgeKeys> age_keys;
  if (!load_age_keys(o, *age_keys, error)) return nothing_done(error + ": nothing done");

  for (const std::string& f : o.files) {
    if (f != "-") continue;
    if (closed[STDIN_FILENO]) return nothing_done("standard input is closed: nothing done");
    // An encrypted file is not typed: a terminal on standard input is a
    // forgotten redirection, and the key's question would share it.
    if (o.command != Command::encrypt && ::isatty(STDIN_FILENO))
      return nothing_done(
          "standard input is a terminal: an encrypted file is not read from there (redirect a file or a pipe to it)");
  }
  if (!o.out_dir.empty()) {
    // DIR is made before anything else is done; the directory it is to be
    // made in must be there.
    struct stat st;
    // A path that exists must be a directory; for a missing one the parent decides. An ordinary
    // file is refused by the first branch, a/b without a by the second.
    if (::stat(o.out_dir.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : !parent_is_directory(o.out_dir))
      return nothing_done("-o " + shown(o.out_dir) + ": no such directory");
    const bool writes = o.command != Command::check && !o.to_stdout;
    if (writes && ::stat(o.out_dir.c_str(), &st) != 0 && ::mkdir(o.out_dir.c_str(), 0777) != 0) {
      const int e = errno;
      // Another process may have made the directory between stat and mkdir; that is accepted.
      // errno was saved first because this stat can overwrite it.
      if (!(e == EEXIST && ::stat(o.out_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return nothing_done("-o " + shown(o.out_dir) + ": unable to create the directory: " + std::strerror(e) +
                            ": nothing done");
    }
  }
  if (o.to_stdout && closed[STDOUT_FILENO]) return nothing_done("standard output is closed: nothing done");
  if (o.to_stdout && ::isatty(STDOUT_FILENO))
    return nothing_done(
        "standard output is a terminal: binary data is not written there (redirect it to a file or a pipe)");

  const std::vector<WorkItem> items = collect_work(o);
  // Stays false when no item is a file or a stream, and then encrypting asks for no key.
  bool any_work = false;
  for (const WorkItem& w : items)
    any_work = any_work || w.kind == WorkItem::Kind::file || is_stream(w);

  // Encrypting, the key is asked for (twice) before any file is touched;
  // decrypting and checking, when the first file that needs one comes, in
  // the way its format takes it.
  SecretBox<CliKey> key;
  bool key_read = false;
  // The parser refuses a key file together with a descriptor, so the order of these tests hides no
  // choice. Descriptor 0 is valid, hence >= 0.
  auto read_key = [&](KeyRules rules, std::string& why) {
    const bool twice = o.command == Command::encrypt;
    if (!o.key_file.empty()) return key_from_file(o.key_file, *key, why, rules);
    if (o.key_fd >= 0) return key_from_fd(o.key_fd, twice, *key, why, rules);
    return key_from_terminal(twice, *key, why, rules);
  };
  const bool age_enc = o.command == Command::encrypt && is_age_level(o.level);
  // With age recipients no passphrase is needed. Otherwise the level picks the rules: age takes
  // the bytes as they are, krf's levels apply the key field's rules.
  if (any_work && o.command == Command::encrypt && !(age_enc && !age_keys->recipients.empty())) {
    if (!read_key(age_enc ? KeyRules::age : KeyRules::krf, error)) return nothing_done(error + ": nothing done");
    key_read = true;
  }

  ProgressLine bar(!o.quiet && ::isatty(STDERR_FILENO));
  // The initialisers go by position and must follow the order of RunContext's fields. The
  // configured number of passes is looked up only with --wipe.
  RunContext context{o, *key, bar, o.wipe ? configured_wipe_passes() : 3, {}, {}, age_keys.get(), {}, false};
  size_t worked = 0;  // items taken up so far
  // Captures locals by reference, so it may be called only while this function runs. Once a key
  // has been read it returns true at once, whatever rules are passed.
  context.want_key = [&](KeyRules rules) {
    if (key_read) return true;
    std::string why;
    bar.clear();
    if (!read_key(rules, why)) {
      // worked already counts the current item: a failure at the first says "nothing done", at the
      // third "nothing more done".
      std::fprintf(stderr, "krypsafe: %s: nothing %sdone\n", why.c_str(), worked > 1 ? "more " : "");
      return false;
    }
    key_read = true;
    return true;
  };
  // Filled completely before the first item runs, so that each item can also see the sources still
  // to come.
  for (const WorkItem& w : items)
    if (w.kind == WorkItem::Kind::file && w.id.known()) context.sources.push_back(w.id);
  bool all_done = true;
  for (const WorkItem& w : items) {
    ++worked;
    if (!run_item(w, context)) all_done = false;
    // Ends the run with 2 even when earlier items succeeded; any other failure only turns the
    // final status to 1.
    if (context.key_missing) {
      bar.clear();
      return 2;
    }
  }
  bar.clear();
  std::fflush(stdout);
  return all_done ? 0 : 1;
}

}  // namespace krf::cli

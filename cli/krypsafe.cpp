#include "cli/krypsafe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/file_runs.hpp"
#include "cli/key_source.hpp"
#include "cli/options.hpp"
#include "cli/progress_line.hpp"
#include "cli/work_list.hpp"
#include "common/ending_signals.hpp"
#include "common/pending_file.hpp"
#include "common/secret_memory.hpp"
#include "common/shown_text.hpp"
#include "common/version.hpp"

namespace krf::cli {

namespace {

int usage_error(const std::string& text) {
  std::fprintf(stderr, "krypsafe: %s\nTry 'krypsafe --help' for more information.\n", text.c_str());
  return 2;
}

int nothing_done(const std::string& text) {
  std::fprintf(stderr, "krypsafe: %s\n", text.c_str());
  return 2;
}

bool parent_is_directory(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

extern "C" void on_ending_signal(int sig) {
  key_terminal_restore_now();
  ProgressLine::end_now();
  pending_files_remove_now();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void install_signal_handlers() { handle_ending_signals(on_ending_signal); }

int krypsafe_main(int argc, const char* const* argv) {
  // A standard descriptor closed by the caller is opened on /dev/null, so
  // that no file this program opens takes its number (and messages meant
  // for standard error never go into an output).
  bool closed[3] = {};
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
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

  if (!o.out_dir.empty()) {
    // DIR is made before anything else is done; the directory it is to be
    // made in must be there.
    struct stat st;
    if (::stat(o.out_dir.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : !parent_is_directory(o.out_dir))
      return nothing_done("-o " + shown(o.out_dir) + ": no such directory");
    const bool writes = o.command != Command::check && !o.to_stdout;
    if (writes && ::stat(o.out_dir.c_str(), &st) != 0 && ::mkdir(o.out_dir.c_str(), 0777) != 0) {
      const int e = errno;
      if (!(e == EEXIST && ::stat(o.out_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return nothing_done("-o " + shown(o.out_dir) + ": unable to create the directory: " + std::strerror(e) +
                            ": nothing done");
    }
  }
  if (o.to_stdout && closed[STDOUT_FILENO]) return nothing_done("standard output is closed: nothing done");
  for (const std::string& f : o.files)
    if (f == "-" && closed[STDIN_FILENO]) return nothing_done("standard input is closed: nothing done");
  if (o.to_stdout && ::isatty(STDOUT_FILENO))
    return nothing_done(
        "standard output is a terminal: binary data is not written there (redirect it to a file or a pipe)");

  const std::vector<WorkItem> items = collect_work(o);
  bool any_work = false;
  for (const WorkItem& w : items)
    any_work = any_work || w.kind == WorkItem::Kind::file || w.kind == WorkItem::Kind::standard_input;

  SecretBox<CliKey> key;
  if (any_work) {
    bool got;
    if (!o.key_file.empty())
      got = key_from_file(o.key_file, *key, error);
    else if (o.key_fd >= 0)
      got = key_from_fd(o.key_fd, o.command == Command::encrypt, *key, error);
    else
      got = key_from_terminal(o.command == Command::encrypt, *key, error);
    if (!got) return nothing_done(error + ": nothing done");
  }

  ProgressLine bar(!o.quiet && ::isatty(STDERR_FILENO));
  RunContext context{o, *key, bar, o.wipe ? configured_wipe_passes() : 3, {}, {}};
  for (const WorkItem& w : items)
    if (w.kind == WorkItem::Kind::file && w.id.known()) context.sources.push_back(w.id);
  bool all_done = true;
  for (const WorkItem& w : items)
    if (!run_item(w, context)) all_done = false;
  bar.clear();
  std::fflush(stdout);
  return all_done ? 0 : 1;
}

}  // namespace krf::cli

#include "cli/work_list.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/posix_file.hpp"

namespace krf::cli {

namespace {

// A path without the slashes at its end ("/" stays "/").
std::string trimmed(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

void split(const std::string& path, std::string& dir, std::string& name) {
  dir = host_parent(path);
  name = host_base_name(path);
}

const char kEmptyPassedOver[] =
    "an empty file: passed over (krf refuses empty files at its levels; the age level, the default, takes them)";

// ENOTDIR means that a part of the path is not a directory, which for the user is also a missing
// file.
std::string no_file(int e) {
  return e == ENOENT || e == ENOTDIR ? std::string("no such file") : std::string(std::strerror(e));
}

class Collector {
 public:
  explicit Collector(const CliOptions& o) : o_(o) {}

  std::vector<WorkItem> run() {
    for (const std::string& f : o_.files) operand(f);
    // items_ is a member, so without the move it would be copied; the Collector is spent
    // afterwards.
    return std::move(items_);
  }

 private:
  void problem(const std::string& path, const std::string& text) {
    WorkItem w;
    w.kind = WorkItem::Kind::problem;
    w.path = path;
    w.message = text;
    items_.push_back(std::move(w));
  }
  void skipped(const std::string& path, const std::string& text) {
    WorkItem w;
    w.kind = WorkItem::Kind::skipped;
    w.path = path;
    w.message = text;
    items_.push_back(std::move(w));
  }
  void file(const std::string& path, const struct stat& st, bool via_link, const std::string& out_dir,
            const std::string& out_rel) {
    WorkItem w;
    w.path = path;
    split(path, w.dir, w.name);
    // For a followed link st describes the target by now, so the identity is that of the file and
    // not of the link.
    w.id = identity_of(st);
    w.via_link = via_link;
    w.out_dir = out_dir.empty() ? w.dir : out_dir;
    w.out_rel = out_rel;
    items_.push_back(std::move(w));
  }

  void operand(const std::string& path) {
    if (path == "-") {
      WorkItem w;
      w.kind = WorkItem::Kind::standard_input;
      w.path = "-";
      w.dir = ".";
      w.out_dir = o_.out_dir.empty() ? "." : o_.out_dir;
      items_.push_back(std::move(w));
      return;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return problem(path, no_file(errno));
    bool via_link = false;
    if (S_ISLNK(st.st_mode)) {
      // A link named on the command line is followed: the user named it.
      if (::stat(path.c_str(), &st) != 0) return problem(path, "a symbolic link that leads to no file");
      via_link = true;
    }
    if (S_ISDIR(st.st_mode)) {
      if (!o_.recursive) return problem(path, "a directory: give -r to take the files below it");
      // With -o, the files below go below DIR/NAME, NAME being the
      // directory's own name ("." and ".." and "/" add none).
      std::string dir, name;
      split(path, dir, name);
      const std::string top = (name == "." || name == ".." || name == "/" || name.empty()) ? "" : name;
      return walk(trimmed(path), top);
    }
    const bool reads_streams = o_.command == Command::decrypt || o_.command == Command::check;
    if (S_ISFIFO(st.st_mode) && reads_streams) {
      // Not opened here: a FIFO's open waits for its writer, which may be
      // started only after this command.
      if (o_.wipe) return problem(path, "a pipe: --wipe wipes files only; nothing read");
      WorkItem w;
      w.kind = WorkItem::Kind::pipe;
      w.path = path;
      split(path, w.dir, w.name);
      w.out_dir = o_.out_dir.empty() ? "." : o_.out_dir;
      items_.push_back(std::move(w));
      return;
    }
    if (!S_ISREG(st.st_mode)) return problem(path, reads_streams ? "not a regular file or a pipe" : "not a regular file");
    file(path, st, via_link, o_.out_dir, "");
  }

  // Every entry of dir in byte order of name: directories walked, regular
  // files taken, links and special files passed over with a note (never
  // opened, so a FIFO cannot block the run).
  void walk(const std::string& dir, const std::string& rel) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return problem(dir, std::string("cannot read the directory: ") + std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    const bool encrypting = o_.command == Command::encrypt;
    // The tree below -o keeps every directory, those with nothing taken too.
    if (!o_.out_dir.empty() && !rel.empty() && o_.command != Command::check) {
      WorkItem w;
      w.kind = WorkItem::Kind::directory;
      w.path = dir;
      w.out_dir = host_join(o_.out_dir, rel);
      w.out_rel = rel;
      items_.push_back(std::move(w));
    }
    for (const std::string& n : names) {
      const std::string path = host_join(dir, n);
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) {
        problem(path, no_file(errno));
      } else if (S_ISDIR(st.st_mode)) {
        walk(path, rel.empty() ? n : host_join(rel, n));
      } else if (S_ISLNK(st.st_mode)) {
        skipped(path, "a symbolic link: skipped");
      } else if (!S_ISREG(st.st_mode)) {
        skipped(path, "not a regular file: skipped");
      } else if (encrypting && !is_age_level(o_.level) && st.st_size == 0) {
        skipped(path, kEmptyPassedOver);
      } else if (encrypting || encrypted_file_name(n)) {
        const std::string out = o_.out_dir.empty() ? "" : rel.empty() ? o_.out_dir : host_join(o_.out_dir, rel);
        file(path, st, false, out, o_.out_dir.empty() ? "" : rel);
      }
    }
  }

  const CliOptions& o_;
  std::vector<WorkItem> items_;
};

}  // namespace

std::vector<WorkItem> collect_work(const CliOptions& options) { return Collector(options).run(); }

bool encrypted_file_name(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size()) return false;
  return name[dot + 1] == '~' || name.compare(dot, std::string::npos, ".age") == 0;
}

std::string shown_join(const std::string& dir, const std::string& name) {
  return dir == "." ? name : host_join(dir, name);
}

int make_out_dirs(const std::string& base, const std::string& out_rel) {
  std::string cur = base;
  size_t from = 0;
  while (from < out_rel.size()) {
    size_t slash = out_rel.find('/', from);
    if (slash == std::string::npos) slash = out_rel.size();
    cur = host_join(cur, out_rel.substr(from, slash - from));
    from = slash + 1;
    if (::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    struct stat st;
    // A directory of its own: never a link that would lead the outputs
    // somewhere else.
    if (::lstat(cur.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  }
  return 0;
}

}  // namespace krf::cli

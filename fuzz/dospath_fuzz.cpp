// Any bytes as a DOS path: expansion, splitting, resolution, a directory
// search and a create/delete round, against a small temporary tree mapped as
// C: (its root) and D: (a directory inside it).  Input: the first byte is the
// attribute mask for the search; the rest is the path.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dosfs.hpp"
#include "tests/support/temp_drive.hpp"

namespace {

// The tree, made once and removed at exit.
const std::string& tree() {
  static const krf::test::TempDrive drive("krf_dospath_fuzz");
  static const bool made = [] {
    drive.make_dir("Docs/Long Directory Name");
    drive.make_dir(".hidden dir");
    for (const char* f : {"a.txt", "README.TXT", "readme.txt", ".profile", "Docs/report.doc", "Docs/x.~00"})
      drive.write(f, f);
    ::mkfifo(drive.host("pipe").c_str(), 0666);
    return ::symlink("..", drive.host("Docs/up").c_str()) == 0 && ::symlink("nowhere", drive.host("broken").c_str()) == 0;
  }();
  if (!made) std::abort();  // without its links the tree tests less than it should
  return drive.root();
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool under_tree(const std::string& host) {
  const std::string& t = tree();
  return host == t || (host.compare(0, t.size(), t) == 0 && host[t.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krf;
  const std::string& tree = ::tree();
  if (size == 0) return 0;
  dos_reset("C=" + tree + ";D=" + tree + "/Docs", tree + "/Docs");
  const uint8_t mask = data[0];
  const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string full;
  if (dos_full_path(path, full) == DosErr::ok) {
    check(full.size() >= 3 && full.size() <= kDosMaxPath && full[0] >= 'A' && full[0] <= 'Z' && full[1] == ':' &&
          full[2] == '\\');
    check(full.find("\\.\\") == std::string::npos && full.find("\\..\\") == std::string::npos);
    check(full.size() == 3 || full.back() != '\\');
  }
  const DosPathParts parts = dos_split_path(path);
  (void)dos_compose_path(parts);

  std::string host, last;
  const DosErr resolved = dos_resolve(path, host);
  if (resolved == DosErr::ok) check(under_tree(host));
  if (dos_resolve_parent(path, host, last) == DosErr::ok) check(under_tree(host));

  std::vector<DosDirEntry> found;
  if (dos_list(path, mask, found) == DosErr::ok)
    for (const auto& e : found) check(dos_valid_name(e.name) || e.name == "." || e.name == "..");

  DosFile f;
  if (dos_open_read(path, f) == DosErr::ok) {
    char buf[16];
    size_t got = 0;
    dos_read(f, buf, sizeof buf, got);
    dos_close(f);
  }
  // Only new names, so the tree stays as it is for the next input.
  if (resolved == DosErr::file_not_found && dos_create(path, f) == DosErr::ok) {
    dos_close(f);
    check(dos_delete(path) == DosErr::ok);
  }
  std::string cwd;
  if (dos_chdir(path) == DosErr::ok) check(dos_getcwd(0, cwd) == DosErr::ok);
  return 0;
}

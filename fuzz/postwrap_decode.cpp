// Decodes arbitrary text the two ways a user can: into a named destination
// and into the name its header stores.  Runs in a private directory (and
// back in the fuzzer's own afterwards, which reads and writes corpus files by
// relative paths) and aborts when anything other than the text and the one destination appears
// there, or anything at all beside it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_names.hpp"
#include "postwrap/armour.hpp"
#include "postwrap/postwrap.hpp"

namespace fs = std::filesystem;

namespace {

struct Sandbox {
  fs::path root, work;
  std::FILE* out = nullptr;
};

char g_root[4096];  // for removal at exit, after the sandbox record is gone

Sandbox& sandbox() {
  static Sandbox box = [] {
    Sandbox b;
    std::string tmpl = (fs::temp_directory_path() / "postwrap-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    b.root = tmpl;
    std::snprintf(g_root, sizeof g_root, "%s", tmpl.c_str());
    b.work = b.root / "work";
    fs::create_directory(b.work);
    b.out = std::fopen("/dev/null", "w");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::path(g_root), ec);
    });
    return b;
  }();
  return box;
}

// The names in the work directory other than the text; aborts when anything
// appeared beside the work directory.
std::vector<std::string> others(const Sandbox& b) {
  for (const auto& e : fs::directory_iterator(b.root))
    if (e.path().filename() != "work") std::abort();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(b.work))
    if (e.path().filename() != "in.txt") names.push_back(e.path().filename().string());
  return names;
}

void check_only(const Sandbox& b, int status, const char* expected_name) {
  std::vector<std::string> names = others(b);
  // A success leaves its one file; a failure leaves nothing, or the one file
  // decoded whole from a text with damaged lines.
  if (status == 1 ? names.size() != 1 : names.size() > 1) std::abort();
  for (const auto& n : names) {
    if (expected_name && n != expected_name) std::abort();
    if (!krf::is_plain_file_name(n) || !fs::is_regular_file(b.work / n)) std::abort();
  }
  for (const auto& n : names) fs::remove(b.work / n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sandbox& b = sandbox();
  int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || chdir(b.work.c_str()) != 0) std::abort();
  {
    std::ofstream f(b.work / "in.txt", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  check_only(b, postwrap::postwrap_decode("in.txt", "out.bin", b.out), "out.bin");
  check_only(b, postwrap::postwrap_decode("in.txt", nullptr, b.out), nullptr);
  if (fs::file_size(b.work / "in.txt") != size) std::abort();
  if (fchdir(home) != 0) std::abort();
  close(home);
  return 0;
}

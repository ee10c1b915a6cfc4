// krf_helpc: builds KRF_HM.TXT and KRF_HM.INX from the manual's source.
//
//   krf_helpc SOURCE OUTPUT_DIR [--require LOC,LOC,...]
//
// --require names the locations the program shows; the build fails when one
// of them has no page.  Nothing is written unless the whole manual is good.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "common/posix_file.hpp"
#include "help/manual_compiler.hpp"

namespace {

// The stream's state carries any failure to the end: a file that cannot be opened makes the write
// do nothing and the result false.
bool write_file(const std::string& path, const uint8_t* data, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
  // Closing flushes the buffer, so a disk that fills up only at this point still counts as a
  // failure; testing the stream before it would miss that.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong command line, here or in the --require list, exits with 2; a failed build exits with
  // 1.
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--require")) {
    std::cerr << "usage: krf_helpc SOURCE OUTPUT_DIR [--require LOC,LOC,...]\n";
    return 2;
  }
  const std::string source_path = argv[1];
  const std::string out_dir = argv[2];

  std::ifstream in(source_path, std::ios::binary);
  if (!in) {
    std::cerr << source_path << ": cannot read\n";
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  krf::ManualBuild build = krf::compile_manual(source);

  if (argc == 5) {
    std::istringstream list(argv[4]);
    std::string item;
    while (std::getline(list, item, ',')) {
      // "20050,,20060" gives an empty item, which std::stoul would reject with an exception.
      if (item.empty()) continue;
      unsigned long loc = 0;
      try {
        loc = std::stoul(item);
      } catch (const std::exception&) {
        std::cerr << "bad location in --require: " << item << "\n";
        return 2;
      }
      bool found = false;
      // The 16-bit location is widened for the comparison, so 70000 matches no page instead of
      // wrapping to 4464.
      for (const auto& p : build.pages) found = found || p.location == loc;
      // Joins the compiler's own errors, so one run reports both kinds and the test below stops
      // the build for either.
      if (!found) build.errors.push_back("location " + item + " is shown by the program but has no page");
    }
  }

  if (!build.errors.empty()) {
    for (const auto& e : build.errors) std::cerr << source_path << ": " << e << "\n";
    std::cerr << build.errors.size() << " error(s); help files not written\n";
    return 1;
  }

  const std::string txt = krf::host_join(out_dir, krf::kHelpTextName);
  const std::string inx = krf::host_join(out_dir, krf::kHelpIndexName);
  // The index holds offsets into the text, so the two are kept or removed together; when the text
  // fails, the index is not attempted.
  if (!write_file(txt, build.text.data(), build.text.size()) ||
      !write_file(inx, build.index.bytes.data(), build.index.bytes.size())) {
    std::cerr << "cannot write " << txt << " or " << inx << "\n";
    std::remove(txt.c_str());
    std::remove(inx.c_str());
    return 1;
  }
  return 0;
}

// A temporary host directory (TempDir) mapped as drive C: and made the
// current directory of the DOS layer.  The tree goes when the object does;
// the DOS layer is left as it is (a static TempDrive goes at exit, when the
// layer's own state may be gone), so the next user maps its own drive, or
// calls dos_init() first.
// Plain C++ (no test framework), so fuzz targets and benchmarks can use it.
#pragma once
#include <string_view>

#include "platform/dos_drives.hpp"
#include "tests/support/temp_dir.hpp"

namespace krf::test {

class TempDrive : public TempDir {
 public:
  // The directory is /tmp/<tag>_XXXXXX (or under $TMPDIR).
  explicit TempDrive(std::string_view tag = "krf_test") : TempDir(tag) { map(); }

  // Maps the directory as C: and makes its root current again.
  void map() const { dos_reset("C=" + root(), root()); }
};

}  // namespace krf::test

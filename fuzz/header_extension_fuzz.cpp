// Input: 58 bytes for the header's reserved area (bytes 70..127, as a writer
// might have left them), one byte of level, then the body as it stands in
// the file.  The header is sealed with a valid CRC under a fixed key, so the
// extension's reader sees every byte; then the whole file is checked by the
// file run, going on past every damage, from an in-memory descriptor.
// Stops hard when the reader's rules do not hold: a name kept is a plain
// host name that fits, the extension reads back as it was read, and a
// whole-file check passes only for a body of the recorded length.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cipher/header_extension.hpp"
#include "fuzz/header_extension_rules.hpp"
#include "common/file_names.hpp"
#include "filerun/file_job.hpp"

using namespace krf;
using namespace krf::fuzz;

namespace {

struct YesFace : JobFace {
  bool go_on(Damage, const JobProgress&) override { return true; }
  OverwriteReply output_exists(JobOutput&) override { return OverwriteReply::stop; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kArea + 1) return 0;
  HeaderExtension x;
  const EncryptedFileHeader h = header_of_input(data, x);

  // The whole file through the file run.
  static const int fd = memfd_create("krf-fuzz-ext", 0);
  uint8_t sealed[kHeaderSize];
  seal_header(h, kKey, sealed);
  check(::ftruncate(fd, 0) == 0);
  check(::pwrite(fd, sealed, kHeaderSize, 0) == ssize_t(kHeaderSize));
  const size_t body = size - kArea - 1;
  if (body) check(::pwrite(fd, data + kArea + 1, body, kHeaderSize) == ssize_t(body));
  check(::lseek(fd, 0, SEEK_SET) == 0);
  JobRequest rq;
  rq.encrypting = false;
  rq.set_key(kKey);
  rq.source_fd = fd;
  rq.check_only = true;
  YesFace face;
  const JobResult r = run_file(rq, face);
  check(r.ok());
  if (r.whole_checked) check(x.has_whole && r.plain_bytes == x.length);
  return 0;
}

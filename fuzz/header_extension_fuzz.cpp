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
#include "common/file_names.hpp"
#include "filerun/file_job.hpp"

using namespace krf;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct YesFace : JobFace {
  bool go_on(Damage, const JobProgress&) override { return true; }
  OverwriteReply output_exists(JobOutput&) override { return OverwriteReply::stop; }
};

constexpr const char* kKey = "Open Sesame";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kArea = kHeaderSize - kOffExtension;
  if (size < kArea + 1) return 0;
  const uint8_t salt[4] = {1, 2, 3, 4};
  EncryptedFileHeader h = build_header(uint8_t(data[kArea] % 4), "REPORT.DOC", kKey, 0x5A21, 0x6B3C, salt);
  std::memcpy(&h.bytes[kOffExtension], data, kArea);

  // The reader's rules.
  const HeaderExtension x = read_header_extension(h);
  if (!x.present) check(x.host_name.empty() && !x.has_whole && !x.has_mode);
  check(x.host_name.empty() || host_name_fits(x.host_name));
  check(x.mode <= 07777 && x.length <= kExtMaxLength);
  if (x.present) {
    EncryptedFileHeader again = h;
    put_header_extension(again, x);
    const HeaderExtension y = read_header_extension(again);
    check(y.present && y.has_whole == x.has_whole && y.length == x.length && y.check == x.check &&
          y.has_mode == x.has_mode && y.mode == x.mode && y.host_name == x.host_name);
  }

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

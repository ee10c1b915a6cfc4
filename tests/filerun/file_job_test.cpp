#include "filerun/file_job.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cipher/header_extension.hpp"
#include "common/bytes.hpp"
#include "common/crc16.hpp"
#include "common/io_faults.hpp"
#include "common/whole_check.hpp"
#include "platform/clock.hpp"
#include "tests/support/legacy_stream.hpp"
#include "tests/support/random_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace krf {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// A face that answers from a script and remembers what it was asked.
struct ScriptFace : JobFace {
  std::deque<bool> go_on_answers;        // empty: no
  std::deque<OverwriteReply> overwrite;  // empty: stop
  std::vector<Damage> asked;
  std::vector<JobOutput> outputs_asked;
  std::vector<JobFailure> failures;
  std::vector<int> errors;  // the errno each failure came with
  std::function<void(const JobProgress&)> on_progress;  // e.g. changes the source mid-run
  std::function<void(JobOutput&)> rename;                // for a renamed reply
  int abandon_after = -1;                                // blocks before answering yes
  int blocks = 0;
  JobPlan plan;

  void body_begins(const JobPlan& p) override { plan = p; }
  void progress(const JobProgress& p) override {
    if (on_progress) on_progress(p);
  }
  bool abandon() override { return abandon_after >= 0 && ++blocks > abandon_after; }
  bool go_on(Damage what, const JobProgress&) override {
    asked.push_back(what);
    if (go_on_answers.empty()) return false;
    const bool a = go_on_answers.front();
    go_on_answers.pop_front();
    return a;
  }
  OverwriteReply output_exists(JobOutput& out) override {
    outputs_asked.push_back(out);
    if (overwrite.empty()) return OverwriteReply::stop;
    const OverwriteReply r = overwrite.front();
    overwrite.pop_front();
    if (r == OverwriteReply::renamed && rename) rename(out);
    return r;
  }
  void failed(JobFailure why, const std::string&, int err) override {
    failures.push_back(why);
    errors.push_back(err);
  }
};

class FileJobTest : public ::testing::Test {
 protected:
  // The salt is the time of day: a clock that stands still makes two
  // encryptions of one file the same bytes.
  void SetUp() override {
    tmp.make_dir("out");
    clock_set_virtual(0, 1234567);
  }
  void TearDown() override { clock_set_real(); }

  std::string path(const std::string& name) const { return tmp.host(name); }
  void put(const std::string& name, const std::string& content) const { tmp.write(name, content); }
  std::string slurp(const std::string& name) const { return tmp.read(name); }
  std::set<std::string> names(const std::string& sub = "") const { return tmp.names(sub); }
  static std::string pattern(size_t n, unsigned seed = 1) { return pattern_text(n, seed); }

  // Encrypts source (a name in the directory) to out_name beside it.
  JobResult encrypt(const std::string& source, const std::string& dos_name, const std::string& out_name,
                    ScriptFace& face, uint8_t level = kLevelDesCbc, const std::string& host_name = "") {
    JobRequest rq;
    rq.encrypting = true;
    rq.level = level;
    rq.set_key(kKey);
    rq.source_path = path(source);
    rq.source_dos_name = dos_name;
    rq.source_name = host_name.empty() ? source : host_name;
    rq.out_dir = dir.string();
    rq.out_name = out_name;
    return run_file(rq, face);
  }
  JobResult decrypt(const std::string& source, ScriptFace& face, const std::string& out_dir = "out",
                    std::vector<HostIdentity>* batch = nullptr) {
    JobRequest rq;
    rq.encrypting = false;
    rq.set_key(kKey);
    rq.source_path = path(source);
    rq.out_dir = path(out_dir);
    rq.batch_outputs = batch;
    return run_file(rq, face);
  }

  // What the reader of the original layout makes of an encrypted file.
  struct LayoutRead {
    StreamStatus status = StreamStatus::ok;
    DecryptReport report;
    std::string plain;
  };
  LayoutRead layout_read(const std::string& name) const {
    LayoutRead r;
    const int in = ::open(path(name).c_str(), O_RDONLY);
    const int out = ::open(path("plain.layout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    r.status = decrypt_stream(in, out, kKey, DecryptPolicy{}, r.report);
    ::close(in);
    ::close(out);
    r.plain = slurp("plain.layout");
    fs::remove(path("plain.layout"));
    return r;
  }

  // The deciphered header of an encrypted file.
  EncryptedFileHeader header_of(const std::string& name) const {
    const std::string f = slurp(name);
    EncryptedFileHeader h;
    check_header(reinterpret_cast<const uint8_t*>(f.data()), f.size(), kKey, h);
    return h;
  }
  // Rewrites an encrypted file's header from a plaintext one, with a CRC
  // that matches: damage only the whole-file check can find.
  void reseal(const std::string& name, const EncryptedFileHeader& plain) const {
    std::string f = slurp(name);
    uint8_t sent[kHeaderSize];
    seal_header(plain, kKey, sent);
    f.replace(0, kHeaderSize, reinterpret_cast<const char*>(sent), kHeaderSize);
    put(name, f);
  }

  static constexpr const char* kKey = "Open Sesame";
  test::TempDir tmp{"krf_filejob"};
  const fs::path dir = tmp.root();
};

// Every level: the file comes back with its bytes, its real name, its
// permissions and its date; the header keeps the name at byte 8 and passes
// the reader of the original layout, which ignores the extension.
TEST_F(FileJobTest, RoundTripKeepsRealNamePermissionsAndDate) {
  const std::string data = pattern(3 * kChunkSize + 17);
  for (uint8_t level : {kLevelProp, kLevelDes, kLevelPropPlus, kLevelDesCbc}) {
    SCOPED_TRACE(int(level));
    put("Quarterly Report 2026.xlsx", data);
    ::chmod(path("Quarterly Report 2026.xlsx").c_str(), 0751);
    const timespec when[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ::utimensat(AT_FDCWD, path("Quarterly Report 2026.xlsx").c_str(), when, 0);
    ScriptFace face;
    ASSERT_TRUE(encrypt("Quarterly Report 2026.xlsx", "QUA~1234.XLS", "QUA~1234.~00", face, level).ok());
    EXPECT_EQ(face.plan.output_path, path("QUA~1234.~00"));

    // The original layout's reader: key, CRC, 8.3 name, chunks.
    {
      const int in = ::open(path("QUA~1234.~00").c_str(), O_RDONLY);
      const int out = ::open(path("plain.layout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      DecryptReport report;
      EXPECT_EQ(decrypt_stream(in, out, kKey, DecryptPolicy{}, report), StreamStatus::ok);
      ::close(in);
      ::close(out);
      EXPECT_TRUE(report.header_check.crc_ok);
      EXPECT_STREQ(report.source_name, "QUA~1234.XLS");
      EXPECT_TRUE(report.damaged_chunks.empty());
      EXPECT_EQ(slurp("plain.layout"), data);
    }

    ScriptFace back;
    const JobResult r = decrypt("QUA~1234.~00", back);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.whole_checked);
    EXPECT_TRUE(back.plan.real_name);
    EXPECT_EQ(r.real_name, "Quarterly Report 2026.xlsx");
    EXPECT_STREQ(r.stored_name, "QUA~1234.XLS");
    EXPECT_EQ(slurp("out/Quarterly Report 2026.xlsx"), data);
    struct stat st;
    ASSERT_EQ(::stat(path("out/Quarterly Report 2026.xlsx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    // DOS dates hold even seconds.
    EXPECT_LE(std::abs(long(st.st_mtime) - 1700000000L), 1L);
    EXPECT_TRUE(back.asked.empty());
    fs::remove(path("out/Quarterly Report 2026.xlsx"));
    fs::remove(path("QUA~1234.~00"));
  }
  // Set-user-ID, set-group-ID and sticky never come back.
  put("tool", "#!/bin/sh\n");
  ::chmod(path("tool").c_str(), 07755);
  ScriptFace face;
  ASSERT_TRUE(encrypt("tool", "TOOL", "TOOL.~00", face, kLevelProp).ok());
  EXPECT_EQ(read_header_extension(header_of("TOOL.~00")).mode, 07755);
  ScriptFace back;
  ASSERT_TRUE(decrypt("TOOL.~00", back).ok());
  struct stat st;
  ASSERT_EQ(::stat(path("out/tool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// Every level, for lengths at the edges of a chunk, a block and the ring of
// blocks made ahead of the one written: the output has the length the format
// gives, the reader of the original layout reads it back whole under its
// 8.3 name and level, and decrypting gives the bytes and the date back.
TEST_F(FileJobTest, EveryLevelAcrossChunkBlockAndRingEdges) {
  struct Case {
    uint8_t level;
    size_t size;
  };
  const size_t block = 64 * kChunkSize;  // the run's read block
  const size_t ring = 8 * block;         // the blocks made ahead of the one written
  const Case cases[] = {{kLevelProp, 1},
                        {kLevelDes, 2048},
                        {kLevelPropPlus, 2049},
                        {kLevelDesCbc, 5000},
                        {kLevelProp, block},
                        {kLevelDes, block + 3000},
                        {kLevelDesCbc, 2 * block + 2048},
                        {kLevelPropPlus, ring},
                        {kLevelProp, 2 * ring},
                        {kLevelDes, 2 * ring + 3000},
                        {kLevelDesCbc, 4 * ring + 2048}};
  const time_t stamp = 1700000000;  // an even second: DOS keeps two-second steps
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << int(c.level) << ", " << c.size << " bytes");
    const std::string data = pattern(c.size, unsigned(c.size));
    put("REPORT.DOC", data);
    ASSERT_TRUE(tmp.set_mtime("REPORT.DOC", stamp));

    ScriptFace face;
    const JobResult made = encrypt("REPORT.DOC", "REPORT.DOC", "REPORT.~00", face, c.level);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.level, c.level);
    EXPECT_EQ(fs::file_size(path("REPORT.~00")), encrypted_file_size(c.size));
    const LayoutRead read = layout_read("REPORT.~00");
    EXPECT_EQ(read.status, StreamStatus::ok);
    EXPECT_TRUE(read.report.damaged_chunks.empty());
    EXPECT_STREQ(read.report.source_name, "REPORT.DOC");
    EXPECT_EQ(read.report.level, c.level);
    EXPECT_TRUE(read.plain == data);

    fs::remove(path("REPORT.DOC"));
    ScriptFace back;
    const JobResult r = decrypt("REPORT.~00", back, "");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.level, c.level);
    EXPECT_TRUE(slurp("REPORT.DOC") == data);
    EXPECT_EQ(tmp.mtime("REPORT.DOC"), stamp);
    EXPECT_EQ(names(), (std::set<std::string>{"REPORT.DOC", "REPORT.~00", "out"}));
    fs::remove(path("REPORT.~00"));
  }
}

// The check the run keeps, summed piece by piece on two threads, is the
// check of the plain bytes in order, for lengths at every kind of edge: a
// piece, a block of only the empty final record, a block, the ring of blocks
// going round.  A file is read at offsets by both threads at once, a
// descriptor in order: both give the same records and the same check, both
// ways.
TEST_F(FileJobTest, TheKeptCheckIsTheCheckOfThePlainBytes) {
  for (size_t n : {size_t(1), kChunkSize, kWholeCheckPiece - 1, kWholeCheckPiece, kWholeCheckPiece + 1,
                   2 * kWholeCheckPiece, 2 * kWholeCheckPiece + 1, 16 * kWholeCheckPiece,
                   16 * kWholeCheckPiece + kChunkSize, 33 * kWholeCheckPiece + 7}) {
    SCOPED_TRACE(n);
    const std::string data = pattern(n, unsigned(n));
    put("SRC", data);
    ScriptFace face;
    ASSERT_TRUE(encrypt("SRC", "SRC", "SRC.~00", face, kLevelProp).ok());
    const HeaderExtension x = read_header_extension(header_of("SRC.~00"));
    ASSERT_TRUE(x.has_whole);
    EXPECT_EQ(x.length, n);
    EXPECT_EQ(x.check, whole_check_of(data.data(), data.size()));
    ScriptFace back;
    EXPECT_TRUE(decrypt("SRC.~00", back).whole_checked);
    EXPECT_EQ(slurp("out/SRC"), data);

    // The same from a descriptor, read in order.
    JobRequest rq;
    rq.set_key(kKey);
    rq.level = kLevelProp;
    rq.source_fd = ::open(path("SRC").c_str(), O_RDONLY);
    rq.source_dos_name = "SRC";
    rq.out_dir = dir.string();
    rq.out_name = "FD.~00";
    ScriptFace streamed;
    ASSERT_TRUE(run_file(rq, streamed).ok());
    ::close(rq.source_fd);
    EXPECT_EQ(read_header_extension(header_of("FD.~00")).check, x.check);
    EXPECT_EQ(slurp("FD.~00").substr(kHeaderSize), slurp("SRC.~00").substr(kHeaderSize));
    JobRequest in_order;
    in_order.encrypting = false;
    in_order.set_key(kKey);
    in_order.source_fd = ::open(path("FD.~00").c_str(), O_RDONLY);
    in_order.out_dir = path("out");
    in_order.out_name = "FD";
    ScriptFace back_in_order;
    EXPECT_TRUE(run_file(in_order, back_in_order).whole_checked);
    ::close(in_order.source_fd);
    EXPECT_EQ(slurp("out/FD"), data);
    for (const char* f : {"SRC.~00", "FD.~00", "out/SRC", "out/FD"}) fs::remove(path(f));
  }
}

// A read that fails, on whichever thread made it, fails the run with the
// read's own error, and nothing is left: never a short output that passes
// for whole.  From a file and from a descriptor, both ways.
TEST_F(FileJobTest, AReadErrorFailsTheRunWithItsError) {
  const std::string data = pattern(10 * kWholeCheckPiece + 100);
  put("PLAIN", data);
  ScriptFace setup;
  ASSERT_TRUE(encrypt("PLAIN", "PLAIN", "PLAIN.~00", setup, kLevelProp).ok());
  for (const bool encrypting : {true, false}) {
    for (const bool stream : {false, true}) {
      // Reads counted from the start of the run (decrypting, the header is
      // the first): the first and one in the middle of the body.
      for (const int nth : {encrypting ? 1 : 2, 5}) {
        SCOPED_TRACE(testing::Message() << (encrypting ? "encrypting" : "decrypting")
                                        << (stream ? " a descriptor" : " a file") << ", read " << nth);
        JobRequest rq;
        rq.encrypting = encrypting;
        rq.level = kLevelProp;
        rq.set_key(kKey);
        const std::string source = path(encrypting ? "PLAIN" : "PLAIN.~00");
        if (stream) {
          rq.source_fd = ::open(source.c_str(), O_RDONLY);
        } else {
          rq.source_path = source;
        }
        rq.source_dos_name = "PLAIN";
        rq.out_dir = path("out");
        rq.out_name = "OUT";
        ScriptFace face;
        io_fault_arm(IoFault::read, nth, EIO);
        const JobResult r = run_file(rq, face);
        const bool reached = !io_fault_armed();
        io_fault_disarm();
        if (stream) ::close(rq.source_fd);
        EXPECT_TRUE(reached);
        EXPECT_EQ(r.failure, JobFailure::read_failed);
        EXPECT_THAT(face.errors, ElementsAre(EIO));
        EXPECT_TRUE(names("out").empty());
      }
    }
  }
}

// The face hears of the records in their order, as if they went one chunk at
// a time, however far ahead the blocks are made: the progress after each block
// with the output written up to it; a damaged chunk asked about with
// everything ahead of it written and nothing of it or after it; the abandon
// check after each block.
TEST_F(FileJobTest, TheFaceHearsOfTheRecordsInTheirOrder) {
  constexpr size_t kChunks = 40 * 64 + 5;  // 40 blocks and a short one, past the ring more than once
  const std::string data = pattern(kChunks * kChunkSize - 1000, 3);
  put("SRC", data);
  ScriptFace setup;
  ASSERT_TRUE(encrypt("SRC", "SRC", "SRC.~00", setup, kLevelDes).ok());
  std::string bad = slurp("SRC.~00");
  const std::set<uint64_t> damaged = {1, 64, 65, 700, 2000, kChunks};  // 1-based chunk numbers
  for (uint64_t c : damaged) bad[kHeaderSize + (c - 1) * kRecordSize + 2] ^= 0x10;
  put("BAD.~00", bad);

  struct Face : ScriptFace {
    int fd = -1;
    std::vector<std::string> heard;
    uint64_t written() const {
      struct stat st;
      return ::fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
    }
    void progress(const JobProgress& p) override {
      heard.push_back("progress " + std::to_string(p.chunk_number) + " written " + std::to_string(written()));
    }
    bool abandon() override {
      heard.push_back("abandon?");
      return false;
    }
    bool go_on(Damage, const JobProgress& at) override {
      heard.push_back("damage " + std::to_string(at.chunk_number) + " written " + std::to_string(written()));
      return true;
    }
  } face;
  JobRequest rq;
  rq.encrypting = false;
  rq.set_key(kKey);
  rq.source_path = path("BAD.~00");
  face.fd = rq.out_fd = ::open(path("plain").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const JobResult r = run_file(rq, face);
  ::close(rq.out_fd);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.damaged, damaged.size());

  std::vector<std::string> expected;
  const uint64_t blocks = (kChunks + 63) / 64;
  for (uint64_t block = 0; block < blocks; ++block) {
    const uint64_t end = std::min<uint64_t>((block + 1) * 64, kChunks);
    for (uint64_t c = block * 64 + 1; c <= end; ++c)
      if (damaged.count(c)) expected.push_back("damage " + std::to_string(c) + " written " + std::to_string((c - 1) * kChunkSize));
    const uint64_t written = std::min<uint64_t>(end * kChunkSize, data.size());
    expected.push_back("progress " + std::to_string(end) + " written " + std::to_string(written));
    expected.push_back("abandon?");
  }
  EXPECT_EQ(face.heard, expected);
}

// A fixed header, byte for byte: the extension's layout is a file format.
TEST_F(FileJobTest, ExtensionKnownAnswer) {
  const uint8_t salt[4] = {10, 20, 30, 40};
  EncryptedFileHeader h = build_header(kLevelDes, "GR__E~AB.TXT", "Open Sesame", 0x5A21, 0x6B3C, salt);
  HeaderExtension x;
  x.has_whole = true;
  x.length = 0x0102030405;
  x.check = whole_check_of("abc", 3);
  x.has_mode = true;
  x.mode = 04755;  // kept as stored; setuid is dropped when it is given back
  x.host_name = "Gr\xc3\xbc\xc3\x9f" "e.txt";
  put_header_extension(h, x);
  std::string hex;
  for (size_t i = kOffExtension; i < kHeaderSize; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", h.bytes[i]);
    hex += b;
  }
  EXPECT_EQ(hex,
            "4b0107"           // marker K, version 1, flags: whole, mode, name
            "050403020100"     // length, 48 bits
            "f758394eebabb2bb" // check
            "ed09"             // mode 04755
            "4772c3bcc39f652e747874"  // the name, then NUL padding to byte 127
            "00000000000000000000000000000000000000000000000000000000");
  const HeaderExtension back = read_header_extension(h);
  EXPECT_TRUE(back.present && back.has_whole && back.has_mode);
  EXPECT_EQ(back.length, x.length);
  EXPECT_EQ(back.check, x.check);
  EXPECT_EQ(back.mode, 04755);
  EXPECT_EQ(back.host_name, x.host_name);
  // Zeros there: no extension, read as before.
  EncryptedFileHeader old = build_header(kLevelDes, "REPORT.DOC", "Open Sesame", 0, 0, salt);
  EXPECT_FALSE(read_header_extension(old).present);
}

// Names stored in a header that are not plain host names, or too long to
// keep, give way to the 8.3 name.
TEST_F(FileJobTest, UnsafeOrLongNamesFallBackToTheDosName) {
  const std::string data = pattern(100);
  put("SRC", data);
  const struct {
    std::string name;
  } cases[] = {
      {"../x"}, {"a/b"}, {"."}, {".."}, {"bell\x07.txt"}, {"del\x7f"}, {"c1\xc2\x85.txt"},
      {"bad\xff.txt"}, {"over\xc0\xaf.txt"}, {"half\xe2\x82"},
      // The form of the hidden temporaries, which a later sweep could take
      // for a killed run's leftover.
      {".krf-3999999-0-deadbeef.tmp"}, {".KRF-1-2-00000000.TMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptFace face;
    ASSERT_TRUE(encrypt("SRC", "REPORT.DOC", "REPORT.~00", face, kLevelProp, "plain-name").ok());
    // A header written by some other program, with this name in it.
    EncryptedFileHeader h = header_of("REPORT.~00");
    std::memset(&h.bytes[kOffExtName], 0, kExtNameRoom);
    std::memcpy(&h.bytes[kOffExtName], c.name.data(), std::min(c.name.size(), kExtNameRoom));
    h.bytes[kOffExtFlags] |= kExtHasName;
    reseal("REPORT.~00", h);
    ScriptFace back;
    const JobResult r = decrypt("REPORT.~00", back);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(names("out"), std::set<std::string>{"REPORT.DOC"});
    EXPECT_EQ(slurp("out/REPORT.DOC"), data);
    fs::remove(path("out/REPORT.DOC"));
    fs::remove(path("REPORT.~00"));
  }
  // The encrypting side keeps no name that would not come back.
  EXPECT_FALSE(host_name_fits(std::string(40, 'n')));
  EXPECT_TRUE(host_name_fits(std::string(39, 'n')));
  EXPECT_FALSE(host_name_fits("a/b"));
}

// Damage the chunk CRCs cannot see, and the kinds they can: each is asked
// about; no leaves nothing at all, yes keeps the file as it came.
TEST_F(FileJobTest, DamageOfEveryKindIsAskedAndNoLeavesNothing) {
  const std::string data = pattern(5 * kChunkSize + 100, 7);
  put("SRC", data);
  ScriptFace face;
  ASSERT_TRUE(encrypt("SRC", "REPORT.DOC", "GOOD.~00", face, kLevelDesCbc).ok());
  const std::string good = slurp("GOOD.~00");
  const auto record = [&](size_t i) { return good.substr(kHeaderSize + i * kRecordSize, kRecordSize); };
  const std::string body_tail = good.substr(kHeaderSize + 5 * kRecordSize);

  struct Case {
    const char* what;
    std::function<void()> make;
    Damage asked;
  } cases[] = {
      {"two records swapped",
       [&] { put("BAD.~00", good.substr(0, kHeaderSize) + record(1) + record(0) + record(2) + record(3) + record(4) + body_tail); },
       Damage::whole},
      {"one record dropped",
       [&] { put("BAD.~00", good.substr(0, kHeaderSize) + record(0) + record(2) + record(3) + record(4) + body_tail); },
       Damage::whole},
      {"cut at a record boundary",
       [&] { put("BAD.~00", good.substr(0, kHeaderSize + 3 * kRecordSize)); }, Damage::chunk},
      {"a chunk's byte changed",
       [&] {
         std::string b = good;
         b[kHeaderSize + kRecordSize + 40] ^= 1;
         put("BAD.~00", b);
       },
       Damage::chunk},
      {"length in the header changed",
       [&] {
         put("BAD.~00", good);
         EncryptedFileHeader h = header_of("BAD.~00");
         h.bytes[kOffExtLength] ^= 1;
         reseal("BAD.~00", h);
       },
       Damage::whole},
      {"check in the header changed",
       [&] {
         put("BAD.~00", good);
         EncryptedFileHeader h = header_of("BAD.~00");
         h.bytes[kOffExtCheck + 3] ^= 0x80;
         reseal("BAD.~00", h);
       },
       Damage::whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    ScriptFace no;
    const JobResult r = decrypt("BAD.~00", no);
    EXPECT_EQ(r.failure, JobFailure::declined);
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_EQ(no.asked[0], c.asked);
    EXPECT_TRUE(names("out").empty());

    ScriptFace yes;
    yes.go_on_answers = {true, true, true};
    const JobResult kept = decrypt("BAD.~00", yes);
    EXPECT_TRUE(kept.ok());
    EXPECT_FALSE(kept.whole_checked);
    EXPECT_GE(kept.damaged, 1u);
    EXPECT_EQ(names("out"), std::set<std::string>{"SRC"});
    fs::remove(path("out/SRC"));
  }
}

// A file written to the original layout alone (zeros from byte 70) is read
// exactly as before: its 8.3 name, no whole-file check, no questions.
TEST_F(FileJobTest, FilesWithoutTheExtensionReadAsBefore) {
  const std::string data = pattern(3000);
  put("SRC", data);
  {
    const int in = ::open(path("SRC").c_str(), O_RDONLY);
    const int out = ::open(path("OLD.~00").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EncryptParams p;
    p.level = kLevelDes;
    p.source_name = "OLDNAME.TXT";
    p.key = kKey;
    ASSERT_EQ(encrypt_stream(in, out, p), StreamStatus::ok);
    ::close(in);
    ::close(out);
  }
  ScriptFace face;
  const JobResult r = decrypt("OLD.~00", face);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.whole_checked);
  EXPECT_TRUE(r.real_name.empty());
  EXPECT_EQ(slurp("out/OLDNAME.TXT"), data);
  EXPECT_TRUE(face.asked.empty());
}

// The source must stay the file chosen and must not change while it is read:
// otherwise the run fails, and no output is left.
TEST_F(FileJobTest, ASourceThatChangesOrIsReplacedFailsTheRun) {
  const std::string data = pattern(3 * 1024 * kChunkSize);  // the ring of blocks goes round several times
  struct Case {
    const char* what;
    std::function<void()> change;
    JobFailure failure;
  } cases[] = {
      {"appended to", [&] { std::ofstream(path("SRC"), std::ios::app) << "more"; }, JobFailure::source_changed},
      {"cut short", [&] { fs::resize_file(path("SRC"), 1000); }, JobFailure::source_changed},
      {"rewritten in place, same length",
       [&] {
         std::fstream f(path("SRC"), std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(10);
         f << "x";
         f.close();
         const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ::utimensat(AT_FDCWD, path("SRC").c_str(), later, 0);
       },
       JobFailure::source_changed},
  };
  for (const auto& c : cases) {
    for (bool encrypting : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (encrypting ? " encrypting" : " decrypting"));
      put("PLAIN", data);
      ScriptFace setup;
      ASSERT_TRUE(encrypt("PLAIN", "PLAIN", "PLAIN.~00", setup, kLevelProp).ok());
      fs::copy_file(path(encrypting ? "PLAIN" : "PLAIN.~00"), path("SRC"), fs::copy_options::overwrite_existing);
      ScriptFace face;
      face.go_on_answers = {true, true, true};  // what the change damages is gone on past
      bool changed = false;
      face.on_progress = [&](const JobProgress&) {
        if (!changed) c.change();
        changed = true;
      };
      JobResult r;
      if (encrypting) {
        r = encrypt("SRC", "SRC", "SRC.~00", face, kLevelProp);
      } else {
        r = decrypt("SRC", face);
      }
      EXPECT_EQ(r.failure, c.failure);
      EXPECT_EQ(names(), (std::set<std::string>{"PLAIN", "PLAIN.~00", "SRC", "out"}));
      EXPECT_TRUE(names("out").empty());
      for (const char* n : {"SRC", "PLAIN", "PLAIN.~00"}) fs::remove(path(n));
    }
  }

  // Chosen, then replaced by another file under the same name: not there.
  put("SRC", "the file chosen");
  struct stat st;
  ASSERT_EQ(::stat(path("SRC").c_str(), &st), 0);
  put("OTHER", "another file");
  fs::rename(path("OTHER"), path("SRC"));
  JobRequest rq;
  rq.set_key(kKey);
  rq.source_path = path("SRC");
  rq.expect = identity_of(st);
  rq.source_dos_name = "SRC";
  rq.out_dir = dir.string();
  rq.out_name = "SRC.~00";
  ScriptFace face;
  EXPECT_EQ(run_file(rq, face).failure, JobFailure::source_missing);
  EXPECT_FALSE(fs::exists(path("SRC.~00")));
  EXPECT_EQ(slurp("SRC"), "another file");
}

// An output name finds an existing file ignoring case (never through an
// alias); it is asked about, replaced only when the face agrees, never when
// it is the source, and a batch's own output is always asked about.
TEST_F(FileJobTest, ExistingOutputsAreAskedAboutByTheirHostNames) {
  const std::string data = pattern(500);
  put("report.txt", data);
  ScriptFace enc;
  ASSERT_TRUE(encrypt("report.txt", "REPORT.TXT", "REPORT.~00", enc, kLevelProp, "REPORT.TXT").ok());
  ASSERT_TRUE(encrypt("report.txt", "REPORT.TXT", "REPORT.~01", enc, kLevelProp, "REPORT.TXT").ok());

  // An unrelated file of that name in another case: asked about by its own name.
  put("out/Report.Txt", "someone else's");
  ScriptFace stop;
  EXPECT_EQ(decrypt("REPORT.~00", stop).failure, JobFailure::name_taken);
  ASSERT_EQ(stop.outputs_asked.size(), 1u);
  EXPECT_EQ(stop.outputs_asked[0].existing, "Report.Txt");
  EXPECT_EQ(stop.outputs_asked[0].name, "REPORT.TXT");
  EXPECT_EQ(slurp("out/Report.Txt"), "someone else's");
  EXPECT_EQ(names("out"), std::set<std::string>{"Report.Txt"});

  // Renamed by the face: the new name is looked at again.
  ScriptFace renamed;
  renamed.overwrite = {OverwriteReply::renamed};
  renamed.rename = [](JobOutput& out) { out.name = "OTHER.TXT"; };
  ASSERT_TRUE(decrypt("REPORT.~00", renamed).ok());
  EXPECT_EQ(slurp("out/OTHER.TXT"), data);

  // A batch: the first output replaces the old file when agreed; the second
  // file of the batch meets the first's output and is asked about it.
  std::vector<HostIdentity> batch;
  ScriptFace first;
  first.overwrite = {OverwriteReply::replace};
  ASSERT_TRUE(decrypt("REPORT.~00", first, "out", &batch).ok());
  EXPECT_FALSE(first.outputs_asked.at(0).written_by_batch);
  EXPECT_EQ(names("out"), (std::set<std::string>{"OTHER.TXT", "Report.Txt"}));
  EXPECT_EQ(slurp("out/Report.Txt"), data);
  ScriptFace second;
  EXPECT_EQ(decrypt("REPORT.~01", second, "out", &batch).failure, JobFailure::name_taken);
  ASSERT_EQ(second.outputs_asked.size(), 1u);
  EXPECT_TRUE(second.outputs_asked[0].written_by_batch);
  EXPECT_EQ(batch.size(), 1u);

  // The output would be the source itself: refused before anything is asked.
  ScriptFace same;
  JobRequest rq;
  rq.set_key(kKey);
  rq.source_path = path("report.txt");
  rq.source_dos_name = "REPORT.TXT";
  rq.out_dir = dir.string();
  rq.out_name = "REPORT.TXT";
  EXPECT_EQ(run_file(rq, same).failure, JobFailure::same_file);
  EXPECT_TRUE(same.outputs_asked.empty());
  EXPECT_EQ(slurp("report.txt"), data);
}

// The name an encrypted file keeps was chosen by whoever wrote the file: it
// may name a new file, but never picks which existing file is replaced.
TEST_F(FileJobTest, StoredNamesNeverChooseWhichFileIsReplaced) {
  const std::string data = pattern(900, 7);
  put("src", data);
  enum class Expect { written, taken };
  const struct Case {
    std::string stored;    // the real name the file keeps
    std::string existing;  // a file already in out/ ("" for none)
    bool read_by_batch;    // the batch reads that file too
    OverwriteReply reply;  // the face's answer when asked
    Expect expect;
    std::string written;   // the name the output takes
    bool asked, hidden;
    std::string dos = "SRC";  // the 8.3 name the header keeps (no real name when equal to stored)
  } cases[] = {
      // A real name matches only itself: notes.txt goes beside NOTES.TXT.
      {"notes.txt", "NOTES.TXT", false, OverwriteReply::replace, Expect::written, "notes.txt", false, false},
      {"notes.txt", "notes.txt", false, OverwriteReply::replace, Expect::written, "notes.txt", true, false},
      // A dot name is flagged to the face, which decides by name.
      {".bashrc", ".bashrc", false, OverwriteReply::stop, Expect::taken, "", true, true},
      {".profile", "", false, OverwriteReply::stop, Expect::written, ".profile", false, false},
      // The 8.3 name a header keeps was chosen by the file's writer too.
      {".bashrc", ".bashrc", false, OverwriteReply::stop, Expect::taken, "", true, true, ".bashrc"},
      {".krf-key", ".KRF-KEY", false, OverwriteReply::stop, Expect::taken, "", true, true, ".krf-key"},
      {".newrc", "", false, OverwriteReply::stop, Expect::written, ".newrc", false, false, ".newrc"},
      // A file the batch reads is never replaced, whatever the face says.
      {"B.~00", "B.~00", true, OverwriteReply::replace, Expect::taken, "", true, false},
      {"B.~00", "B.~00", false, OverwriteReply::replace, Expect::written, "B.~00", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored + " over " + c.existing);
    fs::remove_all(path("out"));
    tmp.make_dir("out");
    ScriptFace enc;
    ASSERT_TRUE(encrypt("src", c.dos, "SRC.~00", enc, kLevelProp, c.stored).ok());
    std::vector<HostIdentity> reads;
    if (!c.existing.empty()) {
      put("out/" + c.existing, "the user's own");
      struct stat st;
      ASSERT_EQ(::stat(path("out/" + c.existing).c_str(), &st), 0);
      if (c.read_by_batch) reads.push_back(identity_of(st));
    }
    ScriptFace face;
    face.overwrite = {c.reply, c.reply};
    JobRequest rq;
    rq.encrypting = false;
    rq.set_key(kKey);
    rq.source_path = path("SRC.~00");
    rq.out_dir = path("out");
    rq.batch_sources = &reads;
    const JobResult r = run_file(rq, face);
    EXPECT_EQ(r.ok(), c.expect == Expect::written);
    if (c.expect == Expect::written) {
      EXPECT_EQ(slurp("out/" + c.written), data);
    }
    if (!c.existing.empty() && c.existing != c.written) {
      EXPECT_EQ(slurp("out/" + c.existing), "the user's own");
    }
    ASSERT_EQ(face.outputs_asked.empty(), !c.asked);
    if (c.asked) {
      EXPECT_EQ(face.outputs_asked[0].hidden_name, c.hidden);
      EXPECT_EQ(face.outputs_asked[0].read_by_batch, c.read_by_batch);
      EXPECT_EQ(face.outputs_asked[0].named_by_file, c.stored != c.dos);
    }
    fs::remove(path("SRC.~00"));
  }
}

// The permissions a file keeps come back less the umask, as tar gives them
// to an ordinary user.
TEST_F(FileJobTest, KeptPermissionsAreNarrowedByTheUmask) {
  put("open.sh", pattern(300, 3));
  ::chmod(path("open.sh").c_str(), 0777);
  ScriptFace enc;
  ASSERT_TRUE(encrypt("open.sh", "OPEN.SH", "OPEN.~00", enc, kLevelDes).ok());
  for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(0)}) {
    SCOPED_TRACE(mask);
    const mode_t before = ::umask(mask);
    ScriptFace face;
    const JobResult r = decrypt("OPEN.~00", face);
    ::umask(before);
    ASSERT_TRUE(r.ok());
    struct stat st;
    ASSERT_EQ(::stat(path("out/open.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u & ~mask);
    fs::remove(path("out/open.sh"));
  }
}

// Encrypting to the next free name: a name taken by another run while this
// one goes on gives the next free one when the output takes its name.
TEST_F(FileJobTest, ANameTakenWhileTheRunGoesOnGivesTheNextFreeName) {
  const std::string data = pattern(5 * kChunkSize, 11);
  put("data.bin", data);
  put("out/DATA.~00", "older");
  ScriptFace face;
  bool planted = false;
  face.on_progress = [&](const JobProgress&) {
    if (!planted) put("out/DATA.~01", "another run's");
    planted = true;
  };
  JobRequest rq;
  rq.encrypting = true;
  rq.level = kLevelDes;
  rq.set_key(kKey);
  rq.source_path = path("data.bin");
  rq.source_dos_name = "DATA.BIN";
  rq.out_dir = path("out");
  rq.next_free_name = true;
  const JobResult r = run_file(rq, face);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.output_path, path("out/DATA.~02"));
  EXPECT_EQ(slurp("out/DATA.~00"), "older");
  EXPECT_EQ(slurp("out/DATA.~01"), "another run's");
  EXPECT_TRUE(face.outputs_asked.empty());
  tmp.make_dir("back");
  ScriptFace back;
  ASSERT_TRUE(decrypt("out/DATA.~02", back, "back").ok());
  EXPECT_EQ(slurp("back/DATA.BIN"), data);
}

// Names matched exactly (the command line): a file whose name differs only
// in case is another file, never asked about and never touched; the exact
// name is.
TEST_F(FileJobTest, ExactOutputNamesLeaveOtherCasesAlone) {
  const std::string data = pattern(700);
  put("readme.txt", data);
  ScriptFace enc;
  ASSERT_TRUE(encrypt("readme.txt", "README.TXT", "README.~00", enc, kLevelDes).ok());
  put("out/README.TXT", "another file");
  auto exact = [&](ScriptFace& face) {
    JobRequest rq;
    rq.encrypting = false;
    rq.set_key(kKey);
    rq.source_path = path("README.~00");
    rq.out_dir = path("out");
    rq.exact_output_name = true;
    return run_file(rq, face);
  };
  ScriptFace first;
  ASSERT_TRUE(exact(first).ok());
  EXPECT_TRUE(first.outputs_asked.empty());
  EXPECT_EQ(slurp("out/readme.txt"), data);
  EXPECT_EQ(slurp("out/README.TXT"), "another file");
  // The exact name taken: asked about by that name.
  ScriptFace again;
  EXPECT_EQ(exact(again).failure, JobFailure::name_taken);
  ASSERT_EQ(again.outputs_asked.size(), 1u);
  EXPECT_EQ(again.outputs_asked[0].existing, "readme.txt");
  EXPECT_EQ(names("out"), (std::set<std::string>{"README.TXT", "readme.txt"}));
}

TEST_F(FileJobTest, UniqueNamesIgnoreCaseAndNeverFollowAliases) {
  const std::string d = dir.string();
  EXPECT_EQ(unique_encrypted_name(d, "REPORT.DOC"), "REPORT.~00");
  put("report.~00", "x");
  put("REPORT.~01", "x");
  EXPECT_EQ(unique_encrypted_name(d, "REPORT.DOC"), "REPORT.~02");
  EXPECT_EQ(unique_encrypted_name(d, "LONGFILENAME"), "LONGFILE.~00");
  EXPECT_EQ(unique_encrypted_name(d, ".PROFILE"), "");
  EXPECT_EQ(existing_name(d, "Report.~00"), "report.~00");
  EXPECT_EQ(existing_name(d, "REPORT.~01"), "REPORT.~01");
  EXPECT_EQ(existing_name(d, "REPORT.~02"), "");
}

// Abandoned half way, or stopped at a question: nothing of the output stays,
// not even a hidden temporary.
TEST_F(FileJobTest, AnAbandonedRunLeavesNothing) {
  put("SRC", pattern(3 * 1024 * kChunkSize));
  ScriptFace face;
  face.abandon_after = 20;
  EXPECT_EQ(encrypt("SRC", "SRC", "SRC.~00", face, kLevelProp).failure, JobFailure::declined);
  EXPECT_EQ(names(), (std::set<std::string>{"SRC", "out"}));
}

// To a descriptor, or checked without writing: no file is made at all.
TEST_F(FileJobTest, DescriptorOutputsAndChecks) {
  const std::string data = pattern(2 * kChunkSize);
  put("SRC", data);
  ScriptFace face;
  ASSERT_TRUE(encrypt("SRC", "SRC", "SRC.~00", face, kLevelDes).ok());

  JobRequest check;
  check.encrypting = false;
  check.set_key(kKey);
  check.source_path = path("SRC.~00");
  check.check_only = true;
  ScriptFace checked;
  const JobResult r = run_file(check, checked);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.whole_checked);
  EXPECT_EQ(r.plain_bytes, data.size());
  EXPECT_EQ(names("out"), std::set<std::string>{});

  JobRequest to_fd;
  to_fd.encrypting = false;
  to_fd.set_key(kKey);
  to_fd.source_path = path("SRC.~00");
  to_fd.out_fd = ::open(path("piped").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ScriptFace piped;
  EXPECT_TRUE(run_file(to_fd, piped).ok());
  ::close(to_fd.out_fd);
  EXPECT_EQ(slurp("piped"), data);

  // From a descriptor: a stream with no length to check, no permissions.
  JobRequest from_fd;
  from_fd.set_key(kKey);
  from_fd.source_fd = ::open(path("SRC").c_str(), O_RDONLY);
  from_fd.source_dos_name = "STREAM.BIN";
  from_fd.source_name = "stream data.bin";
  from_fd.out_dir = dir.string();
  from_fd.out_name = "STREAM.~00";
  ScriptFace streamed;
  EXPECT_TRUE(run_file(from_fd, streamed).ok());
  ::close(from_fd.source_fd);
  ScriptFace back;
  ASSERT_TRUE(decrypt("STREAM.~00", back).ok());
  EXPECT_EQ(slurp("out/stream data.bin"), data);
}

}  // namespace
}  // namespace krf

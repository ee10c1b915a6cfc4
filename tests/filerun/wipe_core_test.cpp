#include "filerun/wipe_core.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "common/io_faults.hpp"
#include "tests/filerun/wipe_faults.hpp"
#include "tests/support/random_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace krf {
namespace {

// What the wipe said before each pattern, and what the file held after it,
// read back through the descriptor the wipe writes with once the pattern has
// been forced to the disk.
struct Heard {
  int pass, passes;
  unsigned char byte;
  uint64_t kilobytes;
  off_t size = -1;
  bool all_the_byte = false;
};

struct RecordingFace : WipeFace {
  std::vector<Heard> heard;
  std::vector<int> passes_done;
  void pattern_begins(int pass, int passes, const WipePattern& p, uint64_t kilobytes) override {
    heard.push_back({pass, passes, p.byte, kilobytes});
  }
  void pattern_done(int fd, int pass, unsigned char byte) override {
    ASSERT_FALSE(heard.empty());
    Heard& h = heard.back();
    EXPECT_EQ(h.pass, pass);
    EXPECT_EQ(h.byte, byte);
    struct stat st {};
    ::fstat(fd, &st);
    std::string data(size_t(st.st_size), '\0');
    const bool read_all = ::pread(fd, data.data(), data.size(), 0) == ssize_t(data.size());
    h.size = st.st_size;
    h.all_the_byte = read_all && data.find_first_not_of(char(byte)) == std::string::npos;
  }
  void pass_done(int pass) override { passes_done.push_back(pass); }
};

class WipeCoreTest : public ::testing::Test {
 protected:
  void TearDown() override { io_fault_disarm(); }

  std::string path(const std::string& name) const { return tmp.host(name); }
  void put(const std::string& name, const std::string& content) const { ASSERT_TRUE(tmp.write(name, content)); }
  HostIdentity id(const std::string& name) const {
    struct stat st {};
    ::lstat(path(name).c_str(), &st);
    return identity_of(st);
  }
  SourceState state(const std::string& name) const {
    struct stat st {};
    ::stat(path(name).c_str(), &st);
    return state_of(st);
  }

  test::TempDir tmp{"krf_wipecore"};
};

// Every pass writes each pattern over the whole file, in order, each forced
// to the disk before the next; the length never changes and is told in K,
// rounded up.  No passes: nothing written.  Then the name goes.
TEST_F(WipeCoreTest, EachPatternCoversTheWholeFileInOrderAndThenTheNameGoes) {
  struct Case {
    size_t size;
    int passes;
    uint64_t kilobytes;
  } cases[] = {{0, 2, 0},     {1, 1, 1},          {1024, 1, 1}, {1025, 1, 2},
               {3 * 1024 * 1024 + 5, 1, 3073}, {2 * 1024 * 1024 + 777, 0, 2049}, {2 * 1024 * 1024 + 777, 3, 2049}};
  const unsigned char order[] = {0xAA, 0x55, 0xF6};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.passes << " passes");
    put("SECRET.DOC", pattern_text(c.size, unsigned(c.size)));
    WipeTarget target;
    ASSERT_EQ(wipe_open(path("SECRET.DOC"), id("SECRET.DOC"), nullptr, target), WipeRefusal::none);
    RecordingFace face;
    EXPECT_EQ(wipe_overwrite(target, c.passes, face), 0);
    EXPECT_FALSE(target.fd.open());
    ASSERT_EQ(face.heard.size(), size_t(3 * c.passes));
    for (size_t i = 0; i < face.heard.size(); ++i) {
      SCOPED_TRACE(i);
      const Heard& h = face.heard[i];
      EXPECT_EQ(h.pass, int(i / 3) + 1);
      EXPECT_EQ(h.passes, c.passes);
      EXPECT_EQ(h.byte, order[i % 3]);
      EXPECT_EQ(h.kilobytes, c.kilobytes);
      EXPECT_EQ(h.size, off_t(c.size));
      EXPECT_TRUE(h.all_the_byte);
    }
    std::vector<int> passes;
    for (int p = 1; p <= c.passes; ++p) passes.push_back(p);
    EXPECT_EQ(face.passes_done, passes);
    EXPECT_TRUE(wipe_delete(target));
    EXPECT_FALSE(tmp.exists("SECRET.DOC"));
  }
}

// Nothing that is not a plain writable file is opened: a missing file, a
// read-only one, a link (whose target must survive), a directory, a FIFO
// (never opened, so nothing blocks); nor a file other than the one meant.
TEST_F(WipeCoreTest, WhatIsNotThePlainFileMeantIsLeftAlone) {
  put("TARGET.TXT", "keep me");
  put("RO.TXT", "read only");
  ASSERT_EQ(::chmod(path("RO.TXT").c_str(), 0444), 0);
  ASSERT_EQ(::symlink("TARGET.TXT", path("LINK.TXT").c_str()), 0);
  tmp.make_dir("SUB");
  ASSERT_EQ(::mkfifo(path("PIPE").c_str(), 0666), 0);
  put("OTHER.TXT", "another file");
  struct Case {
    const char* name;
    HostIdentity expect;
  } cases[] = {{"MISSING.TXT", {}}, {"RO.TXT", {}},   {"LINK.TXT", {}},
               {"SUB", {}},         {"PIPE", {}},     {"TARGET.TXT", id("OTHER.TXT")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WipeTarget target;
    EXPECT_EQ(wipe_open(path(c.name), c.expect, nullptr, target), WipeRefusal::missing);
    EXPECT_FALSE(target.fd.open());
  }
  EXPECT_EQ(tmp.read("TARGET.TXT"), "keep me");
  EXPECT_EQ(tmp.read("RO.TXT"), "read only");
  EXPECT_EQ(tmp.read("OTHER.TXT"), "another file");
  struct stat st {};
  EXPECT_TRUE(::lstat(path("LINK.TXT").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_TRUE(::lstat(path("SUB").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  EXPECT_TRUE(::lstat(path("PIPE").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A file whose data is also under another name is never opened for the
// wipe (the other name would hold the patterns); nor a source that changed
// after the run that read it.  One that is as the run read it is.
TEST_F(WipeCoreTest, SharedOrChangedDataIsNeverOpened) {
  put("report.doc", pattern_text(5000));
  ASSERT_EQ(::link(path("report.doc").c_str(), path("COPY.DOC").c_str()), 0);
  {
    WipeTarget target;
    EXPECT_EQ(wipe_open(path("report.doc"), id("report.doc"), nullptr, target), WipeRefusal::linked);
    EXPECT_FALSE(target.fd.open());
  }
  ASSERT_EQ(::unlink(path("COPY.DOC").c_str()), 0);

  const SourceState as_read = state("report.doc");
  ASSERT_TRUE(tmp.set_mtime("report.doc", time_t(as_read.mtime_sec) - 100));  // touched since
  {
    WipeTarget target;
    EXPECT_EQ(wipe_open(path("report.doc"), id("report.doc"), &as_read, target), WipeRefusal::changed);
    EXPECT_FALSE(target.fd.open());
  }
  EXPECT_EQ(tmp.read("report.doc"), pattern_text(5000));

  const SourceState now = state("report.doc");
  WipeTarget target;
  EXPECT_EQ(wipe_open(path("report.doc"), id("report.doc"), &now, target), WipeRefusal::none);
  EXPECT_TRUE(target.fd.open());
  EXPECT_EQ(target.length, 5000);
}

// A write or flush that fails comes back as its error; the passes still run
// to the end, overwriting all they can, and the file keeps its length.
TEST_F(WipeCoreTest, AFailedWriteOrFlushComesBackAsItsError) {
  for (const test::WipeFault& c : test::kWipeFaults) {
    SCOPED_TRACE(c.nth);
    put("PLAIN.TXT", pattern_text(5000));
    WipeTarget target;
    ASSERT_EQ(wipe_open(path("PLAIN.TXT"), id("PLAIN.TXT"), nullptr, target), WipeRefusal::none);
    RecordingFace face;
    io_fault_arm(c.op, c.nth, c.error);
    EXPECT_EQ(wipe_overwrite(target, 1, face), c.error);
    io_fault_disarm();
    EXPECT_EQ(face.heard.size(), 3u);
    EXPECT_EQ(tmp.read("PLAIN.TXT"), std::string(5000, c.last_written));
  }
}

// The name is deleted only while it still leads to the file overwritten.
TEST_F(WipeCoreTest, TheNameGoesOnlyWhileItLeadsToTheFileOverwritten) {
  put("A.TXT", "secret");
  put("B.TXT", "someone else's");
  WipeTarget target;
  ASSERT_EQ(wipe_open(path("A.TXT"), id("A.TXT"), nullptr, target), WipeRefusal::none);
  RecordingFace face;
  ASSERT_EQ(wipe_overwrite(target, 1, face), 0);
  ASSERT_EQ(::rename(path("B.TXT").c_str(), path("A.TXT").c_str()), 0);
  EXPECT_FALSE(wipe_delete(target));
  EXPECT_EQ(tmp.read("A.TXT"), "someone else's");
}

}  // namespace
}  // namespace krf

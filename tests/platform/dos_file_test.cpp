#include "platform/dos_file.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/dos_find.hpp"
#include "platform/dos_pending.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/dos_tree.hpp"

namespace krf {
namespace {

using test::DosTree;

TEST_F(DosTree, CreateWriteReadBackAndChangeSize) {
  dir("out");
  DosFile f;
  ASSERT_EQ(dos_create("C:\\OUT\\new.txt", f), DosErr::ok);
  std::vector<char> block(100000);
  // Multiplying by 7 runs through all 256 byte values before repeating, so a shifted or repeated
  // part of the block would not compare equal.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
  ASSERT_EQ(dos_write(f, block.data(), block.size()), DosErr::ok);
  EXPECT_EQ(dos_commit(f), DosErr::ok);
  EXPECT_EQ(dos_close(f), DosErr::ok);
  // The first close emptied the object, so a second one is reported and cannot hit a descriptor
  // number that has since been reused.
  EXPECT_EQ(dos_close(f), DosErr::invalid_handle);
  EXPECT_TRUE(std::filesystem::is_regular_file(host("out/new.txt")));  // the name as given

  ASSERT_EQ(dos_open_update("C:\\OUT\\NEW.TXT", f), DosErr::ok);
  int64_t pos = 0, length = 0;
  ASSERT_EQ(dos_seek(f, -10, DosSeek::end, &pos), DosErr::ok);
  EXPECT_EQ(pos, 99990);
  ASSERT_EQ(dos_write(f, "ABCDEFGHIJ", 10), DosErr::ok);
  // Cuts the last five of the ten letters just written at 99990, which leaves "ABCDE".
  ASSERT_EQ(dos_set_length(f, 99995), DosErr::ok);
  ASSERT_EQ(dos_file_length(f, length), DosErr::ok);
  EXPECT_EQ(length, 99995);
  ASSERT_EQ(dos_seek(f, 0), DosErr::ok);
  std::vector<char> back(200000);
  size_t got = 0;
  // More is asked for than the file holds; reaching the end is no error and got tells how much
  // arrived.
  ASSERT_EQ(dos_read(f, back.data(), back.size(), got), DosErr::ok);
  ASSERT_EQ(got, 99995u);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 99990, back.begin()));
  EXPECT_EQ(std::string(back.data() + 99990, 5), "ABCDE");

  // A name that exists in another case is that file, truncated.
  ASSERT_EQ(dos_create("C:\\OUT\\NEW.TXT", f), DosErr::ok);
  EXPECT_EQ(dos_close(f), DosErr::ok);
  EXPECT_EQ(std::filesystem::file_size(host("out/new.txt")), 0u);
  EXPECT_FALSE(std::filesystem::exists(host("out/NEW.TXT")));

  // Only 8.3 names are made.
  for (const char* bad : {"C:\\OUT\\LONGFILENAME.TXT", "C:\\OUT\\A B.TXT", "C:\\OUT\\", "C:\\OUT\\\x81.TXT"})
    EXPECT_NE(dos_create(bad, f), DosErr::ok) << bad;
  // A missing directory and a missing file give different errors, which callers can tell apart.
  EXPECT_EQ(dos_create("C:\\NODIR\\A.TXT", f), DosErr::path_not_found);
  EXPECT_EQ(dos_open_read("C:\\OUT\\MISSING.TXT", f), DosErr::file_not_found);
  EXPECT_EQ(dos_open_read("C:\\NODIR\\A.TXT", f), DosErr::path_not_found);
}

TEST_F(DosTree, ReadOnlyFilesOpenOnlyForReading) {
  file("locked.txt", "keep");
  ::chmod(host("locked.txt").c_str(), 0444);
  DosFile f;
  EXPECT_EQ(dos_open_update("LOCKED.TXT", f), DosErr::access_denied);
  EXPECT_EQ(dos_create("LOCKED.TXT", f), DosErr::access_denied);
  // The host would allow this, since removing a file depends on the permissions of its directory,
  // so the refusal has to follow the file's own read-only mode.
  EXPECT_EQ(dos_delete("LOCKED.TXT"), DosErr::access_denied);
  EXPECT_EQ(dos_open_read("LOCKED.TXT", f), DosErr::ok);
  EXPECT_EQ(slurp("locked.txt"), "keep");

  ::chmod(host("locked.txt").c_str(), 0644);
  EXPECT_EQ(dos_delete("LOCKED.TXT"), DosErr::ok);
  EXPECT_FALSE(std::filesystem::exists(host("locked.txt")));
  EXPECT_EQ(dos_delete("LOCKED.TXT"), DosErr::file_not_found);
  dir("sub");
  EXPECT_EQ(dos_delete("SUB"), DosErr::access_denied);
}

TEST_F(DosTree, StampsByHandleHoldThroughLaterWrites) {
  setenv("TZ", "UTC0", 1);
  tzset();
  // Years count from 1980 and seconds are kept in units of two, so 19 is 1999 and 28 is 56
  // seconds. An odd second could not make the round trip.
  const DosStamp when{(19 << 9) | (6 << 5) | 15, (12 << 11) | (34 << 5) | 28};  // 1999-06-15 12:34:56
  DosFile f;
  ASSERT_EQ(dos_create("OUT.BIN", f), DosErr::ok);
  ASSERT_EQ(dos_set_stamp(f, when), DosErr::ok);
  // On the host a write moves the modification time to now, so the stamp set before it has to be
  // in force again once the file is closed.
  ASSERT_EQ(dos_write(f, "late", 4), DosErr::ok);
  ASSERT_EQ(dos_close(f), DosErr::ok);

  ASSERT_EQ(dos_open_read("OUT.BIN", f), DosErr::ok);
  DosStamp got;
  ASSERT_EQ(dos_get_stamp(f, got), DosErr::ok);
  EXPECT_EQ(got, when);
  struct stat st;
  ASSERT_EQ(::stat(host("OUT.BIN").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 929450096);

  DosFile closed;
  EXPECT_EQ(dos_get_stamp(closed, got), DosErr::invalid_handle);
}

TEST_F(DosTree, FilesOverFourGigabytesKeepTheirSize) {
  // Five gigabytes and 123 bytes do not fit in 32 bits; a size cut to 32 bits would come back as
  // one gigabyte and 123.
  constexpr int64_t size = (int64_t{5} << 30) + 123;
  DosFile f;
  ASSERT_EQ(dos_create("BIG.IMG", f), DosErr::ok);
  ASSERT_EQ(dos_set_length(f, size), DosErr::ok);  // sparse
  ASSERT_EQ(dos_seek(f, size - 3), DosErr::ok);
  ASSERT_EQ(dos_write(f, "end", 3), DosErr::ok);
  ASSERT_EQ(dos_close(f), DosErr::ok);

  DosFind find;
  DosDirEntry e;
  ASSERT_EQ(dos_find_first("BIG.IMG", 0x21, find, e), DosErr::ok);
  EXPECT_EQ(e.size, size);
  ASSERT_EQ(dos_open_read("BIG.IMG", f), DosErr::ok);
  int64_t length = 0;
  ASSERT_EQ(dos_file_length(f, length), DosErr::ok);
  EXPECT_EQ(length, size);
  char tail[8] = {};
  size_t got = 0;
  ASSERT_EQ(dos_seek(f, -3, DosSeek::end), DosErr::ok);
  ASSERT_EQ(dos_read(f, tail, sizeof tail, got), DosErr::ok);
  EXPECT_EQ(std::string(tail, got), "end");
}

TEST_F(DosTree, HandlesCloseThemselvesAndMoveOwnership) {
  file("a.txt", "a");
  int fd = -1;
  {
    DosFile f;
    ASSERT_EQ(dos_open_read("A.TXT", f), DosErr::ok);
    fd = f.fd.get();
    DosFile g = std::move(f);
    EXPECT_FALSE(f.is_open());
    EXPECT_TRUE(g.is_open());
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed when g went out of scope
  DosFile none;
  size_t got = 0;
  char c;
  EXPECT_EQ(dos_read(none, &c, 1, got), DosErr::invalid_handle);
  EXPECT_EQ(dos_write(none, &c, 1), DosErr::invalid_handle);
}

// Every output krf writes (encrypted and decrypted files, the configuration,
// the macro file) begins here: the hidden temporaries that killed runs left
// in its directory go first; other directories and live runs' files stay.
TEST_F(DosTree, AnOutputBegunRemovesWhatKilledRunsLeftInItsDirectory) {
  const pid_t gone = test::dead_pid();
  ASSERT_GT(gone, 0);
  const std::string stale = ".krf-" + std::to_string(gone) + "-0-0a1b2c3d.tmp";
  const std::string live = ".krf-" + std::to_string(::getpid()) + "-0-0a1b2c3d.tmp";
  dir("out");
  dir("other");
  file("out/" + stale, "left by a killed run");
  file("out/" + live, "still being written");
  file("other/" + stale, "elsewhere");
  // Left a day and more ago; the live one was written just now.
  const timespec old_times[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
  for (const std::string& f : {"out/" + stale, "other/" + stale})
    ASSERT_EQ(::utimensat(AT_FDCWD, host(f).c_str(), old_times, 0), 0);

  PendingOutput out;
  ASSERT_EQ(output_begin(out, "C:\\OUT\\NEW.TXT", false), DosErr::ok);
  EXPECT_FALSE(std::filesystem::exists(host("out/" + stale)));
  EXPECT_TRUE(std::filesystem::exists(host("out/" + live)));
  EXPECT_TRUE(std::filesystem::exists(host("other/" + stale)));
  ASSERT_EQ(dos_write(out.file, "new", 3), DosErr::ok);
  ASSERT_EQ(output_commit(out), DosErr::ok);
  EXPECT_EQ(slurp("out/NEW.TXT"), "new");
}

}  // namespace
}  // namespace krf

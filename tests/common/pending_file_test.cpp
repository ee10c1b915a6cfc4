// Files put in place only when complete: what the directory shows before and
// after the commit, what is never written over, what a kill leaves.  Every
// case runs with unnamed files and with hidden temporary names.
#include "common/pending_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_io.hpp"
#include "common/io_faults.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace krf {
namespace {

namespace fs = std::filesystem;

class PendingFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/krf_pending_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    saved_umask = ::umask(022);
    pending_files_use_hidden_names(GetParam());
  }
  void TearDown() override {
    pending_files_use_hidden_names(false);
    ::umask(saved_umask);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void put(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    ::chmod(path(name).c_str(), mode);
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  mode_t mode(const std::string& name) const {
    struct stat st {};
    return ::stat(path(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // The names in the directory, hidden temporaries shown as "<temp>".
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string s = e.path().filename();
      n.push_back(s.rfind(".krf-", 0) == 0 && s.size() > 4 && s.substr(s.size() - 4) == ".tmp" ? "<temp>" : s);
    }
    std::sort(n.begin(), n.end());
    return n;
  }
  // What the directory shows while a file is pending beside `others`.
  std::vector<std::string> while_pending(std::vector<std::string> others) const {
    if (GetParam()) others.push_back("<temp>");
    std::sort(others.begin(), others.end());
    return others;
  }

  std::string dir;
  mode_t saved_umask = 0;
};

TEST_P(PendingFileTest, ANewFileAppearsOnlyWhenCommitted) {
  PendingFile f;
  ASSERT_EQ(pending_begin(f, path("out"), false), 0);
  ASSERT_EQ(write_full(f.fd.get(), "new data", 8), 1);
  EXPECT_EQ(names(), while_pending({}));
  ASSERT_EQ(pending_commit(f), 0);
  EXPECT_EQ(f.fd.get(), -1);
  EXPECT_EQ(get("out"), "new data");
  EXPECT_EQ(mode("out"), mode_t(0644));
  EXPECT_EQ(names(), std::vector<std::string>{"out"});
}

TEST_P(PendingFileTest, WhatIsThereAlready) {
  put("old", "old data", 0600);
  ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);
  ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
  const std::vector<std::string> all = {"dangling", "folder", "old"};
  struct Case {
    const char* name;
    bool agreed;
    int begin_error;
  } cases[] = {
      {"old", false, EEXIST},
      {"dangling", false, EEXIST},
      {"folder", false, EEXIST},
      {"folder", true, EISDIR},
      {"nodir/out", false, ENOENT},
      {"nodir/out", true, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.agreed ? " agreed" : ""));
    PendingFile f;
    EXPECT_EQ(pending_begin(f, path(c.name), c.agreed), c.begin_error);
    EXPECT_EQ(f.fd.get(), -1);
    EXPECT_EQ(names(), all);
  }
  EXPECT_EQ(get("old"), "old data");
}

TEST_P(PendingFileTest, AgreedReplacementHappensOnlyAtCommitAndKeepsThePermissions) {
  put("old", "old data", 0600);
  {
    PendingFile f;
    ASSERT_EQ(pending_begin(f, path("old"), true), 0);
    ASSERT_EQ(write_full(f.fd.get(), "replacement", 11), 1);
    EXPECT_EQ(get("old"), "old data");
    EXPECT_EQ(names(), while_pending({"old"}));
    ASSERT_EQ(pending_commit(f), 0);
  }
  EXPECT_EQ(get("old"), "replacement");
  EXPECT_EQ(mode("old"), mode_t(0600));
  EXPECT_EQ(names(), std::vector<std::string>{"old"});

  // Abandoned, or failing at the flush or the last step: the old file stays
  // as it was.
  struct Case {
    const char* what;
    bool fail;
    IoFault op;
  } cases[] = {{"abandoned", false, IoFault::flush}, {"flush fails", true, IoFault::flush},
               {"rename fails", true, IoFault::rename}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      PendingFile f;
      ASSERT_EQ(pending_begin(f, path("old"), true), 0);
      ASSERT_EQ(write_full(f.fd.get(), "lost", 4), 1);
      if (c.fail) {
        io_fault_arm(c.op, 1, EIO);
        EXPECT_EQ(pending_commit(f), EIO);
        EXPECT_FALSE(io_fault_armed());
        io_fault_disarm();
        EXPECT_EQ(f.fd.get(), -1);
      }
    }
    EXPECT_EQ(get("old"), "replacement");
    EXPECT_EQ(names(), std::vector<std::string>{"old"});
  }
}

TEST_P(PendingFileTest, AFileThatAppearsMeanwhileIsNeverReplaced) {
  PendingFile f;
  ASSERT_EQ(pending_begin(f, path("out"), false), 0);
  ASSERT_EQ(write_full(f.fd.get(), "mine", 4), 1);
  put("out", "theirs");
  EXPECT_EQ(pending_commit(f), EEXIST);
  EXPECT_EQ(get("out"), "theirs");
  EXPECT_EQ(names(), std::vector<std::string>{"out"});
}

// Until it has its name the file is its owner's alone, whatever mode it
// takes at the end: a plaintext being written is never readable by others.
TEST_P(PendingFileTest, WrittenReadableByItsOwnerAloneUntilNamed) {
  for (const mode_t wanted : {mode_t(0644), mode_t(0755), mode_t(0600)}) {
    SCOPED_TRACE(wanted);
    std::error_code ec;
    fs::remove(path("out"), ec);
    PendingFile f;
    ASSERT_EQ(pending_begin(f, path("out"), false), 0);
    EXPECT_EQ(f.mode, mode_t(0644));  // 0666 less the umask 022
    struct stat st {};
    ASSERT_EQ(::fstat(f.fd.get(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    if (!f.temp.empty()) {
      EXPECT_EQ(mode(f.temp.substr(dir.size() + 1)), mode_t(0600));
    }
    f.mode = wanted;
    ASSERT_EQ(pending_commit(f), 0);
    EXPECT_EQ(mode("out"), wanted);
  }
}

// Agreeing to replace a file is agreeing to that file: another put under its
// name meanwhile is not replaced.
TEST_P(PendingFileTest, OnlyTheFileAgreedToIsReplaced) {
  put("out", "agreed to", 0600);
  PendingFile f;
  ASSERT_EQ(pending_begin(f, path("out"), true), 0);
  ASSERT_EQ(write_full(f.fd.get(), "new", 3), 1);
  ASSERT_EQ(::rename(path("out").c_str(), path("moved").c_str()), 0);
  put("out", "another");
  EXPECT_EQ(pending_commit(f), EEXIST);
  EXPECT_EQ(get("out"), "another");
  EXPECT_EQ(get("moved"), "agreed to");
  EXPECT_EQ(names(), (std::vector<std::string>{"moved", "out"}));
}

// A name taken meanwhile, with a next name to try: the file takes the first
// free one; with none, nothing is left.
TEST_P(PendingFileTest, ANameTakenMeanwhileGivesTheNextOneOffered) {
  PendingFile f;
  ASSERT_EQ(pending_begin(f, path("A.~00"), false), 0);
  ASSERT_EQ(write_full(f.fd.get(), "mine", 4), 1);
  put("A.~00", "theirs");
  put("A.~01", "theirs too");
  std::vector<std::string> offer = {path("A.~01"), path("A.~02")};
  ASSERT_EQ(pending_commit(f, [&] {
              const std::string next = offer.front();
              offer.erase(offer.begin());
              return next;
            }),
            0);
  EXPECT_EQ(f.committed, path("A.~02"));
  EXPECT_EQ(get("A.~02"), "mine");
  EXPECT_EQ(get("A.~00"), "theirs");
  EXPECT_EQ(get("A.~01"), "theirs too");

  PendingFile g;
  ASSERT_EQ(pending_begin(g, path("B"), false), 0);
  put("B", "taken");
  EXPECT_EQ(pending_commit(g, [] { return std::string(); }), EEXIST);
  EXPECT_EQ(names(), (std::vector<std::string>{"A.~00", "A.~01", "A.~02", "B"}));
}

TEST_P(PendingFileTest, DiscardLeavesNothing) {
  {
    PendingFile f;
    ASSERT_EQ(pending_begin(f, path("out"), false), 0);
    ASSERT_EQ(write_full(f.fd.get(), "x", 1), 1);
    pending_discard(f);
    EXPECT_TRUE(names().empty());
    ASSERT_EQ(pending_begin(f, path("out"), false), 0);
  }  // and the destructor discards too
  EXPECT_TRUE(names().empty());
}

// A child writes a pending file (a new one, and one replacing an old file)
// and is killed: by SIGKILL, or by SIGTERM through a handler that removes the
// hidden temporaries as the programs' handlers do.  Nothing is left and the
// old file is as it was.  SIGKILL can leave a hidden name behind (nothing can
// remove it), so it is tried only with unnamed files.
extern "C" void remove_and_end(int sig) {
  pending_files_remove_now();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

TEST_P(PendingFileTest, AKilledWriterLeavesNothing) {
  for (int sig : {SIGTERM, SIGKILL}) {
    if (sig == SIGKILL && GetParam()) continue;
    for (bool replacing : {false, true}) {
      SCOPED_TRACE(std::string(sig == SIGKILL ? "SIGKILL" : "SIGTERM") + (replacing ? ", replacing" : ""));
      if (replacing) put("out", "old data", 0600);
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::signal(SIGTERM, remove_and_end);
        PendingFile f;
        if (pending_begin(f, path("out"), replacing) != 0) ::_exit(3);
        std::string block(1 << 20, 'x');
        for (int i = 0; i < 4; ++i)
          if (!write_full(f.fd.get(), block.data(), block.size())) ::_exit(4);
        ::raise(sig);
        ::_exit(5);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), sig);
      if (replacing) {
        EXPECT_EQ(get("out"), "old data");
        EXPECT_EQ(names(), std::vector<std::string>{"out"});
        fs::remove(path("out"));
      } else {
        EXPECT_TRUE(names().empty());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Both, PendingFileTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HiddenNames" : "UnnamedFiles"; });

class StaleTemporaries : public ::testing::Test {
 protected:
  void TearDown() override { pending_files_use_hidden_names(false); }
  std::string path(const std::string& name) const { return tmp.host(name); }
  test::TempDir tmp{"krf_stale"};
  const std::string dir = tmp.root();
};

// Sets a file's times a number of hours back.
void age_hours(const std::string& p, int hours) {
  const timespec t{::time(nullptr) - hours * 3600, 0};
  const timespec both[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), both, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// The sweep removes only this user's own plain files of the temporaries'
// form that no writer holds and nothing has written for a day.  A pid in the
// name proves nothing (one no process can have, or one of another PID
// namespace sharing the directory); recent look-alikes, hard links, links,
// directories and other users' files stay.
TEST_F(StaleTemporaries, OnlyOldUnlockedOwnTemporariesGo) {
  enum Kind { file, directory, link, hard_link, other_user };
  struct Case {
    std::string name;
    Kind kind;
    int hours;  // how long ago it was last written
    bool removed;
  } cases[] = {
      {".krf-9999999999-0-0123abcd.tmp", file, 48, true},
      {".krf-1-0-0123abcd.tmp", file, 48, true},  // init's pid: no sign of a live writer
      {".krf-" + std::to_string(::getpid()) + "-0-deadbeef.tmp", file, 48, true},
      {".KRF-anything.TMP", file, 48, true},
      {".krf-9999999999-1-0123abcd.tmp", file, 0, false},   // a planted look-alike, new
      {".krf-9999999999-2-0123abcd.tmp", file, 23, false},  // within the day
      {".krf-3-0123abcd.tmp.keep", file, 48, false},
      {"krf-3-0-0123abcd.tmp", file, 48, false},  // not hidden
      {".krf-4-0-0123abcd.tmp", directory, 48, false},
      {".krf-5-0-0123abcd.tmp", link, 48, false},
      {".krf-6-0-0123abcd.tmp", hard_link, 48, false},
      {".krf-7-0-0123abcd.tmp", other_user, 48, false},
  };
  const bool root = ::geteuid() == 0;
  std::ofstream(path("target")) << "kept";
  int expected = 0;
  for (const Case& c : cases) {
    switch (c.kind) {
      case file: std::ofstream(path(c.name)) << "left"; break;
      case directory: ASSERT_EQ(::mkdir(path(c.name).c_str(), 0755), 0); break;
      case link: ASSERT_EQ(::symlink(path("target").c_str(), path(c.name).c_str()), 0); break;
      case hard_link:
        std::ofstream(path("linked")) << "the user's";
        ASSERT_EQ(::link(path("linked").c_str(), path(c.name).c_str()), 0);
        break;
      case other_user:
        if (!root) continue;  // only root can give a file away
        std::ofstream(path(c.name)) << "theirs";
        ASSERT_EQ(::chown(path(c.name).c_str(), 65534, 65534), 0);
        break;
    }
    age_hours(path(c.name), c.hours);
    expected += c.removed;
  }
  EXPECT_EQ(pending_remove_stale(dir), expected);
  for (const Case& c : cases) {
    if (c.kind == other_user && !root) continue;
    struct stat st {};
    EXPECT_EQ(::lstat(path(c.name).c_str(), &st) == 0, !c.removed) << c.name;
  }
  std::ifstream in(path("target"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "kept");
}

// A live writer in another process holds its temporary: even made to look a
// day old, it stays while the writer lives.  Killed by SIGKILL it leaves
// the temporary, which goes once it is old.  A look-alike the user keeps
// beside it, named with a pid no process can have, stays throughout.
TEST_F(StaleTemporaries, ALiveWritersTemporaryStaysAndAKilledOnesGoesOnceOld) {
  pending_files_use_hidden_names(true);
  tmp.make_dir("sub");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    PendingFile f;
    if (pending_begin(f, path("sub/out"), false) != 0 || !write_full(f.fd.get(), "half", 4)) ::_exit(3);
    if (::write(ready[1], "r", 1) != 1) ::_exit(4);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ::close(ready[0]);
  ASSERT_TRUE(fs::exists(path("sub")));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(path("sub"))) left.push_back(e.path().filename());
  ASSERT_EQ(left.size(), 1u);
  age_hours(path("sub/" + left[0]), 48);
  const std::string planted = path("sub/.krf-9999999999-1-0123abcd.tmp");
  std::ofstream(planted) << "the user's";

  // The sweep sees the locked file, as a run in another PID namespace
  // would, whatever the pid in its name.
  const std::string alias = path("sub/.krf-9999999999-0-00000000.tmp");
  ASSERT_EQ(::rename(path("sub/" + left[0]).c_str(), alias.c_str()), 0);
  EXPECT_EQ(pending_remove_stale(path("sub") + "/"), 0);
  EXPECT_TRUE(fs::exists(alias));

  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(pending_remove_stale(path("sub")), 1);  // by another spelling: swept anew
  EXPECT_FALSE(fs::exists(alias));
  std::ifstream in(planted);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "the user's");
}

}  // namespace
}  // namespace krf

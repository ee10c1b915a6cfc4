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
  ASSERT_EQ(write_full(f.fd, "new data", 8), 1);
  EXPECT_EQ(names(), while_pending({}));
  ASSERT_EQ(pending_commit(f), 0);
  EXPECT_EQ(f.fd, -1);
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
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(names(), all);
  }
  EXPECT_EQ(get("old"), "old data");
}

TEST_P(PendingFileTest, AgreedReplacementHappensOnlyAtCommitAndKeepsThePermissions) {
  put("old", "old data", 0600);
  {
    PendingFile f;
    ASSERT_EQ(pending_begin(f, path("old"), true), 0);
    ASSERT_EQ(write_full(f.fd, "replacement", 11), 1);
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
      ASSERT_EQ(write_full(f.fd, "lost", 4), 1);
      if (c.fail) {
        io_fault_arm(c.op, 1, EIO);
        EXPECT_EQ(pending_commit(f), EIO);
        EXPECT_FALSE(io_fault_armed());
        io_fault_disarm();
        EXPECT_EQ(f.fd, -1);
      }
    }
    EXPECT_EQ(get("old"), "replacement");
    EXPECT_EQ(names(), std::vector<std::string>{"old"});
  }
}

TEST_P(PendingFileTest, AFileThatAppearsMeanwhileIsNeverReplaced) {
  PendingFile f;
  ASSERT_EQ(pending_begin(f, path("out"), false), 0);
  ASSERT_EQ(write_full(f.fd, "mine", 4), 1);
  put("out", "theirs");
  EXPECT_EQ(pending_commit(f), EEXIST);
  EXPECT_EQ(get("out"), "theirs");
  EXPECT_EQ(names(), std::vector<std::string>{"out"});
}

TEST_P(PendingFileTest, DiscardLeavesNothing) {
  {
    PendingFile f;
    ASSERT_EQ(pending_begin(f, path("out"), false), 0);
    ASSERT_EQ(write_full(f.fd, "x", 1), 1);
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
          if (!write_full(f.fd, block.data(), block.size())) ::_exit(4);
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

// Only what a dead process of this user left under the exact name is
// removed; names alike, live processes' files, other users' files, links
// and directories stay.
TEST_F(StaleTemporaries, OnlyDeadProcessesOwnHiddenTemporariesGo) {
  const std::string dead = std::to_string(test::dead_pid()), me = std::to_string(::getpid());
  enum Kind { file, directory, link, other_user };
  struct Case {
    std::string name;
    Kind kind;
    bool removed;
  } cases[] = {
      {".krf-" + dead + "-0-0123abcd.tmp", file, true},
      {".krf-" + dead + "-4294967295-ffffffff.tmp", file, true},
      {".krf-" + me + "-0-0123abcd.tmp", file, false},    // this process: alive
      {".krf-1-0-0123abcd.tmp", file, false},             // init: alive
      {".krf-" + dead + "-1-0123ABCD.tmp", file, false},  // upper-case hex
      {".krf-" + dead + "-1-0123abc.tmp", file, false},   // seven digits
      {".krf-" + dead + "-1-0123abcde.tmp", file, false}, // nine
      {".krf-" + dead + "-01-0123abcd.tmp", file, false}, // a leading zero
      {".krf-0" + dead + "-1-0123abcd.tmp", file, false},
      {".krf-" + dead + "-0123abcd.tmp", file, false},    // no serial
      {".krf-" + dead + "-1-0123abcd.tmp.keep", file, false},
      {".krf-" + dead + "-1-0123abcd.TMP", file, false},
      {"krf-" + dead + "-1-0123abcd.tmp", file, false},   // not hidden
      {".krf--1-0123abcd.tmp", file, false},
      {".krf-" + dead + "-2-0123abcd.tmp", directory, false},
      {".krf-" + dead + "-3-0123abcd.tmp", link, false},
      {".krf-" + dead + "-5-0123abcd.tmp", other_user, false},
  };
  const bool root = ::geteuid() == 0;
  std::ofstream(path("target")) << "kept";
  int expected = 0;
  for (const Case& c : cases) {
    switch (c.kind) {
      case file: std::ofstream(path(c.name)) << "left"; break;
      case directory: ASSERT_EQ(::mkdir(path(c.name).c_str(), 0755), 0); break;
      case link: ASSERT_EQ(::symlink(path("target").c_str(), path(c.name).c_str()), 0); break;
      case other_user:
        if (!root) continue;  // only root can give a file away
        std::ofstream(path(c.name)) << "theirs";
        ASSERT_EQ(::chown(path(c.name).c_str(), 65534, 65534), 0);
        break;
    }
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

// Where unnamed files are refused, a writer killed by SIGKILL leaves its
// hidden temporary; the next output begun beside it removes it, once per
// directory and run.
TEST_F(StaleTemporaries, WhatASigkilledWriterLeftGoesWithTheNextOutputThere) {
  pending_files_use_hidden_names(true);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    PendingFile f;
    if (pending_begin(f, path("out"), false) != 0 || !write_full(f.fd, "half", 4)) ::_exit(3);
    ::raise(SIGKILL);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".krf-" + std::to_string(pid) + "-", 0), 0u) << left[0];

  EXPECT_EQ(pending_remove_stale_beside(path("next")), 1);
  EXPECT_TRUE(fs::is_empty(dir));
  std::ofstream(path(left[0])) << "again";
  EXPECT_EQ(pending_remove_stale_beside(path("next")), 0);  // swept already in this run
}

}  // namespace
}  // namespace krf

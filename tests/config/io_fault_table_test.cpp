// One table of disk failures over every job that writes a file: a read, a
// write, the flush to disk or the final rename fails with EIO or ENOSPC on
// the Nth call.  Each job shows its message, the source stays as it was, no
// output and no temporary is left, and an existing destination keeps its
// bytes and permissions.  Every row runs with unnamed files and again with
// hidden temporary names (the file systems without unnamed files).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/io_faults.hpp"
#include "common/pending_file.hpp"
#include "postwrap/postwrap.hpp"
#include "tests/support/krf_fixture.hpp"

namespace krf {
namespace {

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// What postwrap printed, through a memory stream.
struct Captured {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&text, &size);
  ~Captured() {
    if (f) std::fclose(f);
    std::free(text);
  }
  std::string str() {
    std::fflush(f);
    return std::string(text, size);
  }
};

enum class Job { config_save, postwrap_encode, postwrap_decode };

struct Row {
  Job job;
  IoFault op;
  int nth;
  bool existing;  // a destination is there already (only a job that may replace one)
  const char* message;
};

const char* job_name(Job j) {
  switch (j) {
    case Job::config_save: return "config save";
    case Job::postwrap_encode: return "postwrap encode";
    case Job::postwrap_decode: return "postwrap decode";
  }
  return "?";
}
const char* op_name(IoFault op) {
  switch (op) {
    case IoFault::read: return "read";
    case IoFault::write: return "write";
    case IoFault::flush: return "flush";
    case IoFault::rename: return "rename";
  }
  return "?";
}

// The 2 MiB source is read and written in several blocks, so a second call
// fails mid-file; the configuration file is one write.
const Row kRows[] = {
    {Job::config_save, IoFault::write, 1, false, "Bad Save"},
    {Job::config_save, IoFault::flush, 1, false, "Bad Save"},
    {Job::config_save, IoFault::rename, 1, false, "Bad Save"},
    {Job::config_save, IoFault::write, 1, true, "Bad Save"},
    {Job::config_save, IoFault::flush, 1, true, "Bad Save"},
    {Job::config_save, IoFault::rename, 1, true, "Bad Save"},
    {Job::postwrap_encode, IoFault::read, 1, false, "\n \aError reading src.bin!"},
    {Job::postwrap_encode, IoFault::read, 2, false, "\n \aError reading src.bin!"},
    {Job::postwrap_encode, IoFault::write, 1, false, "\n \aError writing mail.txt!"},
    {Job::postwrap_encode, IoFault::write, 2, false, "\n \aError writing mail.txt!"},
    {Job::postwrap_encode, IoFault::flush, 1, false, "\n \aError writing mail.txt!"},
    {Job::postwrap_encode, IoFault::rename, 1, false, "\n \aError writing mail.txt!"},
    {Job::postwrap_decode, IoFault::read, 1, false, "\n \aError reading mail.txt!"},
    {Job::postwrap_decode, IoFault::read, 3, false, "\n \aError reading mail.txt!"},
    {Job::postwrap_decode, IoFault::write, 1, false, "\n \aError writing out.bin!"},
    {Job::postwrap_decode, IoFault::write, 2, false, "\n \aError writing out.bin!"},
    {Job::postwrap_decode, IoFault::flush, 1, false, "\n \aError writing out.bin!"},
    {Job::postwrap_decode, IoFault::rename, 1, false, "\n \aError writing out.bin!"},
};

class IoFaultTable : public KrfScreenTest {
 protected:
  void TearDown() override {
    io_fault_disarm();
    pending_files_use_hidden_names(false);
    KrfScreenTest::TearDown();
  }

  mode_t mode_of(const std::string& rel) const {
    struct stat st {};
    return ::stat(host(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::vector<std::string> sorted_names() const {
    std::vector<std::string> n = dir_names();
    std::sort(n.begin(), n.end());
    return n;
  }
};

TEST_F(IoFaultTable, EveryFailureShowsItsMessageAndLeavesTheDiskAsItWas) {
  const std::string source = random_bytes(2 << 20, 7);
  const std::string old_config = image_of(builtin_config(true));
  ConfigRecord edited = builtin_config(true);
  edited.wipe_passes = 9;

  // A good text to decode, made once.
  write_file("src.bin", source);
  {
    Captured out;
    ASSERT_EQ(postwrap::postwrap_encode(host("src.bin").c_str(), host("mail.txt").c_str(), out.f), 1);
  }
  const std::string text = read_file("mail.txt");

  for (bool hidden : {false, true}) {
    pending_files_use_hidden_names(hidden);
    for (const Row& row : kRows) {
      for (int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(std::string(job_name(row.job)) + ", " + op_name(row.op) + " #" + std::to_string(row.nth) +
                     (error == EIO ? " EIO" : " ENOSPC") + (row.existing ? ", over an existing file" : "") +
                     (hidden ? ", hidden names" : ", unnamed files"));
        std::filesystem::remove_all(root);
        std::filesystem::create_directory(root);
        ASSERT_EQ(::chdir(root.c_str()), 0);  // postwrap names its files relative to here
        shots().clear();
        set_default_config();
        config_edit = edited;
        std::string output_name;
        switch (row.job) {
          case Job::config_save: output_name = "KRF.CNF"; break;
          case Job::postwrap_encode: write_file("src.bin", source); output_name = "mail.txt"; break;
          case Job::postwrap_decode: write_file("mail.txt", text); output_name = "out.bin"; break;
        }
        if (row.existing) {
          write_file(output_name, old_config);
          ASSERT_EQ(::chmod(host(output_name).c_str(), 0604), 0);
        }
        const std::vector<std::string> before = sorted_names();

        io_fault_arm(row.op, row.nth, error);
        Captured out;
        int status = -1;
        switch (row.job) {
          case Job::config_save:
            keys({kKeyF10});
            look();
            keys({'x'});
            save_config();
            break;
          case Job::postwrap_encode:
            status = postwrap::postwrap_encode("src.bin", "mail.txt", out.f);
            break;
          case Job::postwrap_decode:
            status = postwrap::postwrap_decode("mail.txt", "out.bin", out.f);
            break;
        }
        EXPECT_FALSE(io_fault_armed()) << "the run never reached the failing call";
        io_fault_disarm();

        if (row.job == Job::config_save) {
          ASSERT_EQ(shots().size(), 1u);
          EXPECT_NE(shot_dump(0).find(row.message), std::string::npos) << shot_dump(0);
          EXPECT_EQ(config, builtin_config(true));
          EXPECT_EQ(config_edit, edited);  // still pending
        } else {
          EXPECT_EQ(status, 0);
          EXPECT_NE(out.str().find(row.message), std::string::npos) << out.str();
        }
        EXPECT_EQ(sorted_names(), before);
        if (row.job == Job::postwrap_encode) {
          EXPECT_TRUE(read_file("src.bin") == source);
        }
        if (row.job == Job::postwrap_decode) {
          EXPECT_TRUE(read_file("mail.txt") == text);
        }
        if (row.existing) {
          EXPECT_TRUE(read_file(output_name) == old_config);
          EXPECT_EQ(mode_of(output_name), mode_t(0604));
        }
      }
    }
  }
}

// The same jobs without a failure, as a check on the table's set-up: each
// writes its file, and a replaced configuration file keeps its permissions.
TEST_F(IoFaultTable, WithoutAFailureEveryJobWritesItsFile) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden names" : "unnamed files");
    pending_files_use_hidden_names(hidden);
    std::filesystem::remove_all(root);
    std::filesystem::create_directory(root);
    set_default_config();
    write_file("KRF.CNF", "old");
    ASSERT_EQ(::chmod(host("KRF.CNF").c_str(), 0604), 0);
    config_edit.wipe_passes = 9;
    keys({kKeyF10});
    save_config();
    EXPECT_EQ(uint8_t(read_file("KRF.CNF")[381]), 9);
    EXPECT_EQ(mode_of("KRF.CNF"), mode_t(0604));

    const std::string source = random_bytes(100000, 3);
    write_file("src.bin", source);
    Captured out;
    ASSERT_EQ(postwrap::postwrap_encode(host("src.bin").c_str(), host("mail.txt").c_str(), out.f), 1);
    ASSERT_EQ(postwrap::postwrap_decode(host("mail.txt").c_str(), host("out.bin").c_str(), out.f), 1);
    EXPECT_TRUE(read_file("out.bin") == source);
    EXPECT_EQ(sorted_names(), (std::vector<std::string>{"KRF.CNF", "mail.txt", "out.bin", "src.bin"}));
  }
}

}  // namespace
}  // namespace krf

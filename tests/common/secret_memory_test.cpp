// Secret pages as the kernel sees them (the flags /proc/self/smaps gives each
// mapping: "lo" locked, "dd" left out of core files), and a process made
// non-dumpable.
#include "common/secret_memory.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_run.hpp"

namespace krf {
namespace {

// The VmFlags of the mapping that holds address p ("" when none does).
std::string vm_flags_at(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long begin = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = at >= begin && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8) + " ";
    }
  }
  return "";
}

bool has_flag(const std::string& flags, const char* flag) {
  return flags.find(std::string(" ") + flag + " ") != std::string::npos;
}

// AddressSanitizer takes mlock() over: a no-op that reports success, so in
// such a build no lock shows in the kernel's flags whatever was granted.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLocksReachTheKernel = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLocksReachTheKernel = false;
#else
constexpr bool kLocksReachTheKernel = true;
#endif
#else
constexpr bool kLocksReachTheKernel = true;
#endif

// The kernel's flags agree with what the allocation says it was granted;
// MADV_DONTDUMP is always granted on Linux, the lock where RLIMIT_MEMLOCK
// (or CAP_IPC_LOCK) allows.
void expect_secret_mapping(const void* p, SecretPages granted, const char* what) {
  const std::string flags = vm_flags_at(p);
  ASSERT_FALSE(flags.empty()) << what << ": no mapping holds it";
  EXPECT_TRUE(granted.left_out_of_core) << what;
  EXPECT_TRUE(has_flag(flags, "dd")) << what << ": VmFlags" << flags;
  if (kLocksReachTheKernel) {
    EXPECT_EQ(has_flag(flags, "lo"), granted.locked) << what << ": VmFlags" << flags;
  }
}

TEST(SecretMemory, BuffersOfAnySizeArePagesOfTheirOwnLockedAndOutOfCore) {
  const long page = ::sysconf(_SC_PAGESIZE);
  for (size_t n : {size_t(0), size_t(1), size_t(41), size_t(page), size_t(page) + 1, size_t(1) << 20}) {
    SCOPED_TRACE(n);
    SecretBytes b(n);
    ASSERT_NE(b.data(), nullptr);
    EXPECT_EQ(b.size(), n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % uintptr_t(page), 0u);
    EXPECT_EQ(std::vector<uint8_t>(b.data(), b.data() + n), std::vector<uint8_t>(n, 0));
    expect_secret_mapping(b.data(), b.granted(), "SecretBytes");
    if (n > 0) expect_secret_mapping(b.data() + n - 1, b.granted(), "its last byte");
  }
  if (!SecretBytes(1).granted().locked) {
    struct rlimit r {};
    ::getrlimit(RLIMIT_MEMLOCK, &r);
    std::printf("note: mlock is refused here (RLIMIT_MEMLOCK %llu bytes): secret pages are only left out of cores\n",
                static_cast<unsigned long long>(r.rlim_cur));
  }
}

TEST(SecretMemory, FreedBuffersAreGoneAndMovesKeepOneOwner) {
  SecretBytes a(100);
  a.data()[0] = 7;
  const uint8_t* at = a.data();
  SecretBytes b(std::move(a));
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(b.data(), at);
  EXPECT_EQ(b.data()[0], 7);
  b = SecretBytes(10);
  EXPECT_EQ(vm_flags_at(at), "") << "the first buffer is still mapped";
}

struct Counted {
  static inline int alive = 0;
  char text[41] = {};
  explicit Counted(const char* t) {
    std::strncpy(text, t, sizeof text - 1);
    ++alive;
  }
  ~Counted() { --alive; }
};

TEST(SecretMemory, BoxHoldsOneObjectBuiltAndDestroyedInSecretPages) {
  {
    SecretBox<Counted> box("Open Sesame");
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_STREQ(box->text, "Open Sesame");
    expect_secret_mapping(box.get(), box.granted(), "SecretBox");
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(SecretMemory, ContainersGrowWithinSecretPagesAndLeaveNoOldBuffer) {
  std::vector<uint8_t, SecretAllocator<uint8_t>> v;
  const void* last = nullptr;
  int buffers = 0;
  for (int i = 0; i < 100000; ++i) {
    v.push_back(uint8_t(i));
    if (v.data() == last) continue;
    ++buffers;
    EXPECT_TRUE(has_flag(vm_flags_at(v.data()), "dd")) << "capacity " << v.capacity();
    if (last) {
      EXPECT_EQ(vm_flags_at(last), "") << "the buffer before capacity " << v.capacity() << " is still mapped";
    }
    last = v.data();
  }
  EXPECT_GT(buffers, 2) << "the vector never grew into a new buffer";
}

// A global record that lives as long as the process has its pages locked
// where it lies.
char kept_record[300];

TEST(SecretMemory, PagesOfALongLivedRecordAreLockedWhereTheyLie) {
  const SecretPages granted = lock_secret_pages(kept_record + 10, 200);
  expect_secret_mapping(kept_record + 10, granted, "the record's first byte");
  expect_secret_mapping(kept_record + 209, granted, "the record's last byte");
}

// In a child: whether it is dumpable, its core limit, and that limit after
// restore_core_limit_for_exec, as three numbers through a pipe.
TEST(SecretMemory, AProtectedProcessIsNotDumpableAndGivesItsCoreLimitToPrograms) {
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &before), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = test::spawn_child({}, [&] {
    long answer[4];
    answer[0] = protect_process_secrets();
    answer[1] = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    struct rlimit r {};
    ::getrlimit(RLIMIT_CORE, &r);
    answer[2] = long(r.rlim_cur);
    restore_core_limit_for_exec();
    ::getrlimit(RLIMIT_CORE, &r);
    answer[3] = r.rlim_cur == before.rlim_cur && r.rlim_max == before.rlim_max;
    return ::write(fds[1], answer, sizeof answer) == ssize_t(sizeof answer) ? 0 : 1;
  });
  ::close(fds[1]);
  long answer[4] = {-1, -1, -1, -1};
  EXPECT_EQ(::read(fds[0], answer, sizeof answer), ssize_t(sizeof answer));
  ::close(fds[0]);
  EXPECT_EQ(test::wait_child(pid).status, 0);
  EXPECT_EQ(answer[0], 1) << "protect_process_secrets failed";
  EXPECT_EQ(answer[1], 0) << "still dumpable";
  EXPECT_EQ(answer[2], 0) << "core limit";
  EXPECT_EQ(answer[3], 1) << "the limit given to a program started from here is not the one the process had";
}

}  // namespace
}  // namespace krf

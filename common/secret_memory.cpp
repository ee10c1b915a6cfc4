/*
 * Limits core dumps for the process and gives secrets whole pages, locked where the system allows
 * and wiped on release. secret_allocate maps the pages and passes them to lock_secret_pages;
 * secret_free works out the same length from n, so callers must keep that size. The first core
 * limit seen is held for a later exec.
 */
#include "common/secret_memory.hpp"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cstdint>

#include "common/secure_clear.hpp"

namespace krf {

namespace {

// The core limit the process started with, for the programs it starts.
struct rlimit started_core_limit {};
bool have_started_core_limit = false;

size_t page_size() {
  static const size_t size = [] {
    const long s = ::sysconf(_SC_PAGESIZE);
    return s > 0 ? size_t(s) : size_t(4096);
  }();
  return size;
}

// The whole pages that hold [p, p + n).
void page_span(const void* p, size_t n, void*& first, size_t& length) {
  // The masks need a power-of-two page size. With 4096, p = 0x1FF0 and n = 0x20 give begin 0x1000,
  // end 0x3000 and length 0x2000: two pages.
  const uintptr_t page = page_size();
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n + page - 1) & ~(page - 1);
  first = reinterpret_cast<void*>(begin);
  length = size_t(end - begin);
}

size_t mapped_length(size_t n) {
  const size_t page = page_size();
  // mmap refuses a length of 0, so an empty request still takes one page.
  return n == 0 ? page : (n + page - 1) / page * page;
}

}  // namespace

bool protect_process_secrets() {
  bool ok = true;
#if defined(__linux__)
  ok = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
#endif
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_CORE, &limit) != 0) return false;
  // Only the first call records the limit; a second would see the 0 set below.
  if (!have_started_core_limit) {
    started_core_limit = limit;
    have_started_core_limit = true;
  }
  limit.rlim_cur = 0;
  return ::setrlimit(RLIMIT_CORE, &limit) == 0 && ok;
}

void restore_core_limit_for_exec() {
  if (have_started_core_limit) ::setrlimit(RLIMIT_CORE, &started_core_limit);
}

SecretPages lock_secret_pages(const void* p, size_t n) {
  SecretPages granted;
  if (p == nullptr || n == 0) return granted;
  void* first = nullptr;
  size_t length = 0;
  page_span(p, n, first, length);
  granted.locked = ::mlock(first, length) == 0;
#ifdef MADV_DONTDUMP
  granted.left_out_of_core = ::madvise(first, length, MADV_DONTDUMP) == 0;
#endif
  return granted;
}

void* secret_allocate(size_t n, SecretPages* granted) {
  const size_t length = mapped_length(n);
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const SecretPages got = lock_secret_pages(p, length);
  if (granted) *granted = got;
  return p;
}

void secret_free(void* p, size_t n) {
  if (p == nullptr) return;
  const size_t length = mapped_length(n);
  // Wiped before munlock, so a locked page cannot be swapped out with the key still in it.
  secure_clear(p, length);
  ::munlock(p, length);  // harmless when the lock was refused
  ::munmap(p, length);
}

}  // namespace krf

// Keeping keys out of core files, out of swap and away from debuggers.
//
// Each program's main calls protect_process_secrets() first: the process is
// made non-dumpable -- no core file, not even through a core-dump pipe, and
// no ptrace, /proc/PID/mem or /proc/PID/environ for other processes of the
// same user -- and its core-size limit is set to 0.
//
// A buffer that holds key material for longer than one call lives in pages
// of its own: SecretBytes (any number of bytes), SecretBox<T> (one object)
// or SecretAllocator<T> (a container of any length).  Those pages are locked
// in memory where RLIMIT_MEMLOCK allows, left out of any core, and wiped
// before they are given back.  What holds a key only inside one call (a
// key schedule's scratch, a header on its way to the cipher) stays on the
// stack and is wiped before the call returns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace krf {

// Non-dumpable, and the soft core limit 0 (the hard limit stays, so that a
// program started from here can have cores again).  true when both took.
// The limit the process started with is kept for restore_core_limit_for_exec.
bool protect_process_secrets();

// In a child between fork and exec of another program (the DOS shell): the
// core limit the process started with, so the new program runs as it would
// have without us.  (exec makes it dumpable again by itself.)
// Async-signal-safe.
void restore_core_limit_for_exec();

// What the system granted for a range of secret pages.
struct SecretPages {
  bool locked = false;            // mlock: never written to swap
  bool left_out_of_core = false;  // MADV_DONTDUMP
};

// mlock and MADV_DONTDUMP on every page that holds a byte of [p, p + n).
// Failure is tolerated (RLIMIT_MEMLOCK reached, a system without them); the
// answer says what held.  For memory that lives as long as the process (a
// global record); owned buffers use SecretBytes, which also gives them back.
SecretPages lock_secret_pages(const void* p, size_t n);

// Pages of their own for n bytes, all zero at first; locked and left out of
// core files as far as the system allows; wiped, unlocked and unmapped when
// freed.  Throws std::bad_alloc, as new does, when no pages can be had.
void* secret_allocate(size_t n, SecretPages* granted = nullptr);
// p and n as given to secret_allocate (p may be null).
void secret_free(void* p, size_t n);

// A buffer of secret pages.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(size_t n) {
    data_ = static_cast<uint8_t*>(secret_allocate(n, &granted_));
    size_ = n;
  }
  ~SecretBytes() { secret_free(data_, size_); }
  SecretBytes(SecretBytes&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), granted_(o.granted_) {}
  SecretBytes& operator=(SecretBytes&& o) noexcept {
    if (this != &o) {
      secret_free(data_, size_);
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      granted_ = o.granted_;
    }
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  char* chars() { return reinterpret_cast<char*>(data_); }
  const char* chars() const { return reinterpret_cast<const char*>(data_); }
  size_t size() const { return size_; }
  SecretPages granted() const { return granted_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  SecretPages granted_;
};

// One T built in secret pages and destroyed there (its destructor runs
// before the pages are wiped).  Neither copied nor moved: the T stays put.
template <class T>
class SecretBox {
 public:
  template <class... Args>
  explicit SecretBox(Args&&... args) : pages_(sizeof(T)) {
    static_assert(alignof(T) <= 4096, "secret pages are aligned to a page");
    object_ = ::new (static_cast<void*>(pages_.data())) T(std::forward<Args>(args)...);
  }
  ~SecretBox() { object_->~T(); }
  SecretBox(const SecretBox&) = delete;
  SecretBox& operator=(const SecretBox&) = delete;

  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  T* get() const { return object_; }
  SecretPages granted() const { return pages_.granted(); }

 private:
  SecretBytes pages_;
  T* object_ = nullptr;
};

// For standard containers that hold secrets of any length, such as
// std::vector<uint8_t, SecretAllocator<uint8_t>>.  Every allocation is pages
// of its own, so a container that grows leaves no copy behind: the old
// buffer is wiped as it is freed.  (Not for std::basic_string: a short
// string lives inside the string object itself, wherever that is.)
template <class T>
struct SecretAllocator {
  using value_type = T;
  SecretAllocator() = default;
  template <class U>
  SecretAllocator(const SecretAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(secret_allocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { secret_free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const SecretAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace krf

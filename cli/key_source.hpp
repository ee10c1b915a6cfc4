// Where krypsafe's key comes from -- a file's first line, a descriptor, or
// the controlling terminal without echo -- and the rules krf's key field
// keeps: the characters it takes (UTF-8 converted to code page 437), blanks
// at either end dropped, 5 to 40 characters.  Every buffer that held the
// key is wiped; the key is never put in the environment.
#pragma once
#include <string>
#include <string_view>

#include "cipher/file_format.hpp"

namespace krf::cli {

// The key, in code page 437, NUL-terminated; wiped when it goes.  Held in
// secret pages (SecretBox<CliKey>, common/secret_memory.hpp).
struct CliKey {
  char text[kKeyFieldSize] = {};
  CliKey() = default;
  CliKey(const CliKey&) = delete;
  CliKey& operator=(const CliKey&) = delete;
  ~CliKey();
};

// A key as typed or read (UTF-8, without its line end) made into krf's key:
// true, or false with error saying why.
bool key_from_text(std::string_view utf8, CliKey& key, std::string& error);

// The key from --key-file PATH, --key-fd N or the terminal (asked twice when
// `twice`; so is a descriptor that is a terminal).  false with error saying
// why.
bool key_from_file(const std::string& path, CliKey& key, std::string& error);
bool key_from_fd(int fd, bool twice, CliKey& key, std::string& error);
bool key_from_terminal(bool twice, CliKey& key, std::string& error);

// For the signal handlers: gives the terminal its echo back when a question
// for the key has it off, and drops what was typed of the key, so that the
// shell never reads it.  Async-signal-safe.
void key_terminal_restore_now();

}  // namespace krf::cli

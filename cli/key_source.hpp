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

constexpr size_t kMaxKeyLine = 4096;  // what is read of a key's line at most

// How a key line is taken: by krf's key field's rules (refused when it
// breaks them), or as an age passphrase -- its bytes exactly, any length
// up to a line of kMaxKeyLine, only not empty -- made into krf's key too
// where it keeps krf's rules.
enum class KeyRules : uint8_t { krf, age };

// The key, in code page 437, NUL-terminated; wiped when it goes.  Held in
// secret pages (SecretBox<CliKey>, common/secret_memory.hpp).
struct CliKey {
  char text[kKeyFieldSize] = {};  // krf's key ("" when the line breaks krf's rules)
  uint8_t line[kMaxKeyLine] = {};  // the line as typed or read, without its line end
  size_t line_size = 0;
  std::string krf_error;  // why text is empty (age rules)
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
bool key_from_file(const std::string& path, CliKey& key, std::string& error, KeyRules rules = KeyRules::krf);
bool key_from_fd(int fd, bool twice, CliKey& key, std::string& error, KeyRules rules = KeyRules::krf);
bool key_from_terminal(bool twice, CliKey& key, std::string& error, KeyRules rules = KeyRules::krf);

// For the signal handlers: gives the terminal its echo back when a question
// for the key has it off, and drops what was typed of the key, so that the
// shell never reads it.  Async-signal-safe.
void key_terminal_restore_now();

}  // namespace krf::cli

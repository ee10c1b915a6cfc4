// krypsafe's command line: the command, its options and its files, read
// from main's arguments and checked against one another before anything is
// done.  A mistake is a usage error (exit status 2) with one line saying
// what is wrong.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace krf::cli {

enum class Command : uint8_t { none, encrypt, decrypt, check, keygen };

struct CliOptions {
  Command command = Command::none;
  uint8_t level = 4;           // age
  bool level_given = false;
  std::string out_dir;         // -o DIR; "" when not given
  bool recursive = false;      // -r
  bool wipe = false;           // --wipe
  bool quiet = false;          // -q
  bool to_stdout = false;      // --stdout
  bool force = false;          // --force
  bool keep_damaged = false;   // --keep-damaged
  std::string name;            // --name NAME (never empty when given)
  std::string key_file;        // --key-file PATH (never empty when given)
  int key_fd = -1;             // --key-fd N
  std::vector<std::string> to;        // --to RECIPIENT (age1...)
  std::vector<std::string> to_files;  // --to-file PATH
  std::vector<std::string> identity_files;  // --identity PATH
  bool armor = false;          // -a, --armor
  unsigned work_factor = 18;   // --work-factor N: age's scrypt, log2 N
  std::string keygen_out;      // keygen -o PATH
  std::string keygen_show;     // keygen -y PATH
  std::vector<std::string> files;  // "-" is standard input
};

enum class ParseOutcome : uint8_t { run, help, version, usage_error };

// Reads argv[1..argc-1].  On usage_error, error holds the line to show
// (without the program name).  --help and --version win wherever they stand.
ParseOutcome parse_command_line(int argc, const char* const* argv, CliOptions& out, std::string& error);

// A level as the command line takes it: 0-4, or prop, des, prop+, des+cbc,
// age in any letter case.  -1 when it is none of those.
int parse_level(const std::string& text);

// The name krf gives a level: "Prop", "DES", "Prop+", "DES+CBC"; and "age".
const char* level_name(uint8_t level);

// What --help prints.
extern const char kHelpText[];

// Whether the command works with the age format's keys: encrypting at the
// age level, or decrypting and checking (whatever format each file has).
inline bool is_age_level(uint8_t level) { return level == 4; }

}  // namespace krf::cli

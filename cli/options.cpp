/*
 * Turns the command line into CliOptions, or into an error text with the outcome to act on. Parser
 * first scans the arguments for help, version and attempts to give a key, then reads the command
 * and takes the rest one by one as options or files, and last checks that the options fit
 * together. keygen has a small grammar of its own and skips that last check. The steps share a
 * cursor into argv, which moves on when an option takes the next argument as its value. Nothing is
 * opened or read here: paths, recipients and descriptors are kept as given for the caller.
 */
#include "cli/options.hpp"

#include <cstring>
#include <string_view>

#include "cipher/layers.hpp"
#include "common/file_names.hpp"
#include "common/shown_text.hpp"

namespace krf::cli {

// Adjacent literals join into one string. Limits and combinations stated here are enforced
// separately, by long_option and check_combination, so a change there needs one here: the work
// factor's 1 to 22, for example.
const char kHelpText[] =
    "Usage: krypsafe encrypt [-l LEVEL] [-a] [--to RECIPIENT]... [--to-file PATH]... [-o DIR] [-r]\n"
    "                        [--force] [--wipe] [-q] [KEY] FILE...\n"
    "       krypsafe encrypt --stdout [-l LEVEL] [-a] [--to RECIPIENT]... [--name NAME] [KEY] FILE|-\n"
    "       krypsafe decrypt [--identity PATH]... [-o DIR] [-r] [--force] [--wipe] [--keep-damaged] [-q]\n"
    "                        [KEY] FILE...\n"
    "       krypsafe decrypt --stdout [--identity PATH]... [--keep-damaged] [KEY] FILE|-\n"
    "       krypsafe check [--identity PATH]... [-r] [-q] [KEY] FILE...\n"
    "       krypsafe keygen [-o PATH]\n"
    "       krypsafe keygen -y PATH\n"
    "       krypsafe --help | --version\n"
    "KEY:  --key-file PATH   the first line of the file, without its line end\n"
    "      --key-fd N        read from file descriptor N up to the first line end\n"
    "      (neither)         asked on the controlling terminal without echo; twice when encrypting\n"
    "\n"
    "Encrypts, decrypts and checks files in the age format (age-encryption.org/v1)\n"
    "and in the format krf reads and writes.\n"
    "\n"
    "  -l, --level LEVEL     age or 4 (the default), or krf's: 0 or prop, 1 or des,\n"
    "                        2 or prop+, 3 or des+cbc\n"
    "  -a, --armor           age: write the ASCII armor (text) instead of binary\n"
    "      --to RECIPIENT    age: encrypt to this X25519 recipient (age1...), not a passphrase\n"
    "      --to-file PATH    age: encrypt to the recipients in PATH (one a line, # comments)\n"
    "      --identity PATH   age: decrypt with the identities in PATH (as age-keygen writes them)\n"
    "      --work-factor N   age: the passphrase's scrypt work factor, log2 of N, 1 to 22 (18)\n"
    "  -o, --output-dir DIR  write the outputs in DIR (default: beside each file); with -r,\n"
    "                        the files below a directory D go below DIR/D\n"
    "  -r, --recursive       take directories: every regular file below them (decrypt and\n"
    "                        check: those named *.age and *.~*); links and special files are skipped\n"
    "      --wipe            wipe each source once its output is whole (passes from KRF.CNF\n"
    "                        in the current directory, else 3); a hard-linked file is kept\n"
    "      --force           replace an existing output, once the new one is whole\n"
    "      --keep-damaged    keep a damaged file's output (still a failure): krf's format as\n"
    "                        deciphered; age only the chunks verified before the damage\n"
    "      --stdout          write to standard output (never to a terminal)\n"
    "      --name NAME       krf's levels: the name kept in the file (standard input; default: FILE's own)\n"
    "  -q, --quiet           say nothing but errors\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Standard input and pipes: FILE may be - (standard input, once).  encrypt\n"
    "reads it only with --stdout (at krf's levels with --name).  decrypt and check\n"
    "read - and a pipe named as FILE (a named pipe, <(...), /dev/stdin) front to\n"
    "back, in either format, with every check a file gets; a failure found once\n"
    "output has gone to standard output is said, with status 1.  Without --stdout,\n"
    "decrypt writes a file of krf's levels read from a pipe under the name it\n"
    "keeps, in DIR or the current directory; an age file keeps no name, so from -\n"
    "it needs --stdout (a pipe named NAME.age gives NAME).  Pipes and special files\n"
    "below a directory (-r) are passed over, never opened.\n"
    "\n"
    "age: encrypt writes NAME.age and decrypt takes NAME.age back to NAME.  The format\n"
    "keeps no name, date or permissions: the output gets the source's permission bits\n"
    "(less the umask) and its modification time.  The passphrase is its bytes exactly as\n"
    "given (any length, UTF-8); deriving the key from it takes a second or two.  keygen\n"
    "writes a new identity (to PATH, mode 0600, or standard output) and shows its\n"
    "recipient on standard error; keygen -y shows the recipients of an identity file.\n"
    "\n"
    "krf's levels: encrypt names each output SOURCEBASE.~00 .. .~ZZ, the first free, as\n"
    "krf's batch does, and keeps the file's real name, permissions, length and a\n"
    "whole-file check in the header.  encrypt --stdout cannot go back to complete the\n"
    "header: its file keeps the real name and permissions but no length or whole-file\n"
    "check.  decrypt restores the real name (else the 8.3 name), the date and the\n"
    "permissions.  Keys: 5 to 40 characters of those krf's key field takes (UTF-8 is\n"
    "converted to code page 437), blanks at either end dropped as krf drops them.\n"
    "\n"
    "decrypt and check tell the format from each file's content.  An existing file is\n"
    "never replaced without --force.  check decrypts in memory.  The key is never taken\n"
    "from the command line.\n"
    "\n"
    "Exit status: 0 every file done, 1 any file failed (the others are still done),\n"
    "2 a usage error or no usable key (nothing done).\n"
    "The manual: man krypsafe.\n";

// Compares the whole word, with only A to Z folded, so the locale plays no part: DES+CBC becomes
// des+cbc and matches, while 04 and the empty string give -1. No level is negative, so callers can
// test for that.
int parse_level(const std::string& text) {
  std::string t;
  for (char c : text) t += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  if (t == "0" || t == "prop") return kLevelProp;
  if (t == "1" || t == "des") return kLevelDes;
  if (t == "2" || t == "prop+") return kLevelPropPlus;
  if (t == "3" || t == "des+cbc") return kLevelDesCbc;
  if (t == "4" || t == "age") return 4;
  return -1;
}

// Returns static strings that the caller must not free. The names of known levels are accepted by
// parse_level too, since it ignores case: Prop+ folds to prop+.
const char* level_name(uint8_t level) {
  switch (level) {
    case kLevelProp: return "Prop";
    case kLevelDes: return "DES";
    case kLevelPropPlus: return "Prop+";
    case kLevelDesCbc: return "DES+CBC";
    case 4: return "age";
    default: return "unknown";
  }
}

namespace {

// A fixed text that never quotes the argument, which may contain the key itself.
const char kKeyRefused[] =
    "the key is never taken from the command line, where ps and the shell's history would show it: "
    "give --key-file PATH or --key-fd N, or type it when asked";

// Guards std::stoi, which throws on an empty or overflowing number. Nine digits reach at most
// 999999999, below the 2147483647 of a 32-bit int. Signs are refused; leading zeros pass, so 007
// is 7.
bool all_digits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Made for a single run: it writes straight into the caller's options and error, which must
// outlive it. The bool methods return false only after setting error_, and run() turns that into
// usage_error.
class Parser {
 public:
  Parser(int argc, const char* const* argv, CliOptions& o, std::string& error)
      : argc_(argc), argv_(argv), o_(o), error_(error) {}

  ParseOutcome run() {
    // --help and --version win wherever they stand before "--"; so does a
    // try at giving the key.
    for (int i = 1; i < argc_; ++i) {
      // Looks at every word before "--", even one that would be an option's value: encrypt --name
      // --help shows the help.
      const std::string_view a = argv_[i];
      if (a == "--") break;
      if (a == "--help" || a == "-h") return ParseOutcome::help;
      if (a == "--version") return ParseOutcome::version;
    }
    // A second pass, so that help or version wins even when a key attempt stands before it.
    for (int i = 1; i < argc_; ++i) {
      const std::string_view a = argv_[i];
      if (a == "--") break;
      // The six characters compared end in '=', so --key-file and --key-fd pass. A cluster such as
      // -kabc also passes here and is refused in short_options.
      if (a == "-k" || a == "-K" || a == "--key" || a.substr(0, 6) == "--key=") return usage(kKeyRefused);
    }
    // Must come before argv_[1] is read; with no arguments the scans above simply do nothing.
    if (argc_ < 2) return usage("no command: give encrypt, decrypt or check");
    const std::string_view command = argv_[1];
    // Leaves before the general loop, so options such as -q or -r are not known to keygen.
    if (command == "keygen") return keygen();
    if (command == "encrypt") o_.command = Command::encrypt;
    else if (command == "decrypt") o_.command = Command::decrypt;
    else if (command == "check") o_.command = Command::check;
    else if (!command.empty() && command[0] == '-' && command != "-")
      return usage("the command comes first: encrypt, decrypt or check");
    else
      return usage("unknown command '" + shown(command) + "': give encrypt, decrypt, check or keygen");

    // After "--" every argument is a file, so -x can be named. A lone - still means standard input
    // there, because later tests compare only the text.
    bool options_end = false;
    // The cursor is a member, not a local, because value() moves it past an argument it has used.
    for (i_ = 2; i_ < argc_; ++i_) {
      const std::string a = argv_[i_];
      // An empty argument is kept as a file name and not dropped, so an unset shell variable in
      // quotes does not silently shorten the list.
      if (options_end || a == "-" || a.empty() || a[0] != '-') {
        o_.files.push_back(a);
        continue;
      }
      if (a == "--") {
        options_end = true;
        continue;
      }
      if (a.compare(0, 2, "--") == 0) {
        if (!long_option(a)) return ParseOutcome::usage_error;
      } else if (!short_options(a)) {
        return ParseOutcome::usage_error;
      }
    }
    // Combinations are judged only once everything is read, so the order in which options are
    // given does not matter.
    return check_combination() ? ParseOutcome::run : ParseOutcome::usage_error;
  }

 private:
  // The same as fail(), for callers that return a ParseOutcome instead of a bool.
  ParseOutcome usage(const std::string& text) {
    error_ = text;
    return ParseOutcome::usage_error;
  }
  bool fail(const std::string& text) {
    error_ = text;
    return false;
  }
  // The value of an option: after '=' in a long option, the rest of a short
  // cluster, or the next argument.
  bool value(const std::string& option, const std::string* inline_value, std::string& out) {
    // A pointer to an empty string still counts as a value: --output-dir= gives "" and does not
    // swallow the next argument. Callers that need a non-empty value test for it themselves.
    if (inline_value) {
      out = *inline_value;
      return true;
    }
    if (i_ + 1 >= argc_) return fail("option " + option + " needs a value");
    // Taken as it stands, even with a leading dash: -o -x names the directory -x. Moving the
    // cursor keeps run() from reading the value again as an option or file.
    out = argv_[++i_];
    return true;
  }

  bool set_level(const std::string& v) {
    const int level = parse_level(v);
    // Tested before the conversion below, where -1 would become 255.
    if (level < 0) return fail("invalid level '" + shown(v) + "': give age, 4, 0-3, prop, des, prop+ or des+cbc");
    o_.level = uint8_t(level);
    // Lets check_combination refuse -l for decrypt and check even when the level given equals the
    // default.
    o_.level_given = true;
    return true;
  }

  // Splits at the first '=' only, so --name=a=b gives the value a=b. Names must match in full;
  // abbreviations are unknown options.
  bool long_option(const std::string& a) {
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const std::string given = eq == std::string::npos ? "" : a.substr(eq + 1);
    // Null means there was no '=', which differs from an empty value after one. It points at
    // given, so it is good only within this call.
    const std::string* inline_value = eq == std::string::npos ? nullptr : &given;
    std::string v;
    // For options without a value; even a bare '=' as in --force= is refused.
    auto flag = [&](bool& f) {
      if (inline_value) return fail("option " + name + " takes no value");
      f = true;
      return true;
    };
    // Still needed after the scan in run(), which stops at "--": in encrypt -o -- --key, the "--"
    // is the value of -o and --key arrives here.
    if (name == "--key") return fail(kKeyRefused);
    if (name == "--level") return value(name, inline_value, v) && set_level(v);
    if (name == "--output-dir") {
      if (!value(name, inline_value, v)) return false;
      if (v.empty()) return fail("option --output-dir needs a directory");
      // A repeated option that holds one value keeps the last: --output-dir a --output-dir b gives
      // b. --to, --to-file and --identity collect all of theirs.
      o_.out_dir = v;
      return true;
    }
    if (name == "--name") {
      if (!value(name, inline_value, v)) return false;
      if (!is_plain_host_name(v))
        return fail("invalid --name '" + shown(v) + "': give a plain file name, without a directory");
      o_.name = v;
      return true;
    }
    if (name == "--key-file") {
      if (!value(name, inline_value, v)) return false;
      if (v.empty()) return fail("option --key-file needs a file");
      o_.key_file = v;
      return true;
    }
    if (name == "--key-fd") {
      if (!value(name, inline_value, v)) return false;
      // Only digits pass, so -1 cannot get in and be taken for no descriptor given.
      if (!all_digits(v)) return fail("invalid --key-fd '" + shown(v) + "': give a file descriptor number");
      o_.key_fd = std::stoi(v);
      return true;
    }
    if (name == "--to") {
      if (!value(name, inline_value, v)) return false;
      // Kept as text; load_age_keys parses it and reports a bad recipient.
      o_.to.push_back(v);
      return true;
    }
    if (name == "--to-file" || name == "--identity") {
      if (!value(name, inline_value, v)) return false;
      if (v.empty()) return fail("option " + name + " needs a file");
      (name == "--to-file" ? o_.to_files : o_.identity_files).push_back(v);
      return true;
    }
    if (name == "--armor") return flag(o_.armor);
    if (name == "--work-factor") {
      if (!value(name, inline_value, v)) return false;
      // The digit test comes first and, by short circuit, keeps std::stoi from throwing. 0 and 23
      // are refused, 1 and 22 are the ends of the range.
      if (!all_digits(v) || std::stoi(v) < 1 || std::stoi(v) > 22)
        return fail("invalid --work-factor '" + shown(v) + "': give 1 to 22");
      o_.work_factor = unsigned(std::stoi(v));
      return true;
    }
    if (name == "--recursive") return flag(o_.recursive);
    if (name == "--quiet") return flag(o_.quiet);
    if (name == "--wipe") return flag(o_.wipe);
    if (name == "--stdout") return flag(o_.to_stdout);
    if (name == "--force") return flag(o_.force);
    if (name == "--keep-damaged") return flag(o_.keep_damaged);
    // Quotes only the part before '=', so a value given to a mistyped option does not appear in
    // the message.
    return fail("unknown option " + shown(name));
  }

  // Walks a cluster letter by letter: -rqlage sets r and q, then l takes the rest, age, as its
  // level. In -lr the r is therefore read as a level and refused.
  bool short_options(const std::string& a) {
    for (size_t j = 1; j < a.size(); ++j) {
      const char c = a[j];
      const std::string rest = a.substr(j + 1);
      std::string v;
      switch (c) {
        case 'k':
        case 'K':
          return fail(kKeyRefused);
        case 'r': o_.recursive = true; break;
        case 'q': o_.quiet = true; break;
        case 'a': o_.armor = true; break;
        case 'l':
          // Returns instead of going on, since the rest of the cluster has been used up as the
          // value. With nothing left, null sends value() to the next argument.
          return value("-l", rest.empty() ? nullptr : &rest, v) && set_level(v);
        case 'o':
          if (!value("-o", rest.empty() ? nullptr : &rest, v)) return false;
          if (v.empty()) return fail("option -o needs a directory");
          o_.out_dir = v;
          return true;
        default:
          // Also reached by -h inside a cluster such as -rh; only -h on its own shows the help.
          return fail("unknown option -" + shown(std::string(1, c)));
      }
    }
    return true;
  }

  // keygen [-o PATH] | keygen -y PATH
  ParseOutcome keygen() {
    o_.command = Command::keygen;
    // Options are matched whole and take their value from the next argument, so -oPATH and
    // --output=PATH are refused, as is "--".
    for (i_ = 2; i_ < argc_; ++i_) {
      const std::string a = argv_[i_];
      std::string v;
      if (a == "-o" || a == "--output" || a == "-y") {
        if (!value(a, nullptr, v)) return ParseOutcome::usage_error;
        if (v.empty()) return usage("option " + a + " needs a file");
        (a == "-y" ? o_.keygen_show : o_.keygen_out) = v;
        continue;
      }
      return usage("keygen takes -o PATH or -y PATH, not '" + shown(a) + "'");
    }
    // Giving neither is valid: the new identity then goes to standard output.
    if (!o_.keygen_show.empty() && !o_.keygen_out.empty()) return usage("keygen: give -o PATH or -y PATH, not both");
    return ParseOutcome::run;
  }

  // The options each form of the command takes (see the usage lines).
  bool check_combination() {
    // The first rule broken gives the message, and later rules may rely on earlier ones having
    // passed. Code that runs after parsing counts on these combinations being impossible.
    const bool enc = o_.command == Command::encrypt, dec = o_.command == Command::decrypt;
    const bool chk = o_.command == Command::check;
    if (!o_.key_file.empty() && o_.key_fd >= 0) return fail("give --key-file or --key-fd, not both");
    if (o_.level_given && !enc) return fail("-l is for encrypt: decrypt and check read the level from each file");
    if (chk && o_.to_stdout) return fail("check writes nothing: --stdout is for encrypt and decrypt");
    if (chk && !o_.out_dir.empty()) return fail("check writes nothing: -o is for encrypt and decrypt");
    if (chk && o_.wipe) return fail("--wipe is for encrypt and decrypt");
    const bool age_enc = enc && is_age_level(o_.level);
    if (o_.force && !dec && !age_enc)
      return fail("--force is for decrypt and age's encrypt (krf's levels always take a free name)");
    if ((!o_.to.empty() || !o_.to_files.empty()) && !age_enc) return fail("--to and --to-file are for encrypt at the age level");
    if ((!o_.to.empty() || !o_.to_files.empty()) && (!o_.key_file.empty() || o_.key_fd >= 0))
      return fail("give recipients (--to, --to-file) or a passphrase (--key-file, --key-fd), not both");
    if (!o_.identity_files.empty() && enc) return fail("--identity is for decrypt and check (encrypt takes --to)");
    // No key source can be named beside --identity, so a key that such a run still needs is asked
    // for on the terminal.
    if (!o_.identity_files.empty() && (!o_.key_file.empty() || o_.key_fd >= 0))
      return fail("give identities (--identity) or a passphrase (--key-file, --key-fd), not both");
    if (o_.armor && !age_enc) return fail("-a is for encrypt at the age level");
    if (o_.keep_damaged && !dec) return fail("--keep-damaged is for decrypt");
    // Elsewhere the name comes from the source file, or is not kept at all.
    if (!o_.name.empty() && !(enc && o_.to_stdout && !age_enc))
      return fail("--name is for encrypt --stdout at krf's levels (age keeps no name)");
    // There is a single output stream, so whatever could produce several outputs, or acts on a
    // named output or on the source, is refused.
    if (o_.to_stdout) {
      if (!o_.out_dir.empty()) return fail("--stdout and -o: give one or the other");
      if (o_.recursive) return fail("--stdout takes one file: not -r");
      if (o_.wipe) return fail("--stdout keeps the source: not --wipe");
      if (o_.force) return fail("--stdout replaces no file: not --force");
      // Also catches an empty list, which therefore gets this message and not the one below.
      if (o_.files.size() != 1) return fail("--stdout takes exactly one file");
      if (o_.key_fd == 1) return fail("--key-fd 1 is standard output, where the data goes");
    }
    if (o_.files.empty()) return fail("no file given");
    size_t dashes = 0;
    // Rules for - alone; the other names are not examined here. With - a -, the count reaches 2 at
    // the last one and the run is refused.
    for (const std::string& f : o_.files) {
      if (f != "-") continue;
      if (++dashes > 1) return fail("standard input (-) can be read only once: give - once");
      if (enc && !o_.to_stdout) return fail("encrypt reads standard input (-) only with --stdout");
      // Standard input has no file name to put in the header, so one must be given; the age format
      // keeps none and is exempt.
      if (enc && !age_enc && o_.name.empty()) return fail("encrypt --stdout from standard input (-) needs --name NAME");
      // In effect this is for decrypt: check refuses --wipe above, and encrypt takes - only with
      // --stdout, which refuses it too.
      if (o_.wipe) return fail("--wipe wipes files: standard input (-) is none");
    }
    return true;
  }

  int argc_;
  const char* const* argv_;
  CliOptions& o_;
  std::string& error_;
  // Index in argv_ of the argument being read, shared by run(), keygen() and value().
  int i_ = 0;
};

}  // namespace

ParseOutcome parse_command_line(int argc, const char* const* argv, CliOptions& out, std::string& error) {
  // Starts from the defaults, so nothing from an earlier parse remains. After usage_error, out may
  // be partly filled and should not be used; for help and version it still holds the defaults.
  out = CliOptions{};
  error.clear();
  return Parser(argc, argv, out, error).run();
}

}  // namespace krf::cli

#include <cstdio>
#include <cstring>
#include <string>

#include "common/secret_memory.hpp"
#include "common/version.hpp"
#include "postwrap/postwrap.hpp"

namespace {

const char kHelp[] =
    "Usage: postwrap E SOURCE TEXT-FILE [--name NAME]\n"
    "                           encode SOURCE into the new TEXT-FILE\n"
    "   or: postwrap D TEXT-FILE [DEST]\n"
    "                           decode TEXT-FILE into DEST, or into the name\n"
    "                           kept in the text\n"
    "Turns any file into mail-safe text lines, each with a CRC of its own, and\n"
    "back, with the file's name, date and exact length.  The mode letter may be\n"
    "upper or lower case; an existing output is never replaced.\n"
    "\n"
    "A - as SOURCE or TEXT-FILE reads standard input, as TEXT-FILE or DEST\n"
    "writes standard output (messages then go to standard error); a file named\n"
    "- is ./- :\n"
    "  tar c d | postwrap E - - | mail ...     postwrap D - - <mail.txt | tar x\n"
    "Text from standard input keeps the name STDIN unless --name NAME says.\n"
    "A failure found after output went to standard output has status 0 too.\n"
    "\n"
    "  --name NAME  with E and its two files, anywhere: the name the text keeps\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 1 after a conversion or the usage text, 0 after a failure\n"
    "(the reverse of the usual habit); 0 after --help and --version.\n"
    "The manual: man postwrap.\n";

// --help or --version as the first argument: its text on standard output
// and the status 0, the GNU way (a closed standard output changes nothing).
int info_option(const char* arg) {
  if (std::strcmp(arg, "--help") == 0) {
    std::fputs(kHelp, stdout);
  } else if (std::strcmp(arg, "--version") == 0) {
    const std::string text = krf::version_text("postwrap");
    const size_t first_line = text.find('\n') + 1;
    std::fwrite(text.data(), 1, first_line, stdout);
    std::fputs(postwrap::kBanner, stdout);
    std::fputs(text.c_str() + first_line, stdout);
  } else {
    return -1;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // No key here, but the file being wrapped may be anyone's plaintext: no
  // core file of it, and no other process reading it from this one.
  krf::protect_process_secrets();
  postwrap::install_cleanup_handlers();
  if (argc >= 2) {
    if (const int status = info_option(argv[1]); status >= 0) return status;
  }
  return postwrap::run_postwrap(argc, argv, stdout);
}

// One file of a krypsafe command: encrypted, decrypted or checked by the
// file run, its questions answered from the options, its outcome said in
// one line (standard error), and with --wipe its source wiped once the
// output is whole.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cipher/age_keys.hpp"
#include "common/secret_memory.hpp"
#include "cli/key_source.hpp"
#include "cli/options.hpp"
#include "cli/progress_line.hpp"
#include "cli/work_list.hpp"
#include "common/host_identity.hpp"

namespace krf::cli {

// The age format's keys from the command line: recipients (encrypt) and
// identities (decrypt, check), the identities in secret pages.
struct AgeKeys {
  std::vector<age::X25519Recipient> recipients;
  age::IdentityList identities;
};

struct RunContext {
  const CliOptions& options;
  const CliKey& key;
  ProgressLine& bar;
  int wipe_passes = 3;
  // The outputs this command has written: none is replaced by a later file
  // of the same command, --force or not.
  std::vector<HostIdentity> written;
  // The files this command reads, all of them from the start: no output
  // replaces one.
  std::vector<HostIdentity> sources;
  const AgeKeys* age = nullptr;
  // Reads the key (passphrase) when a file needs one and it has not been
  // read yet: krf's rules for krf's format, age's for an age file.  false:
  // none could be had, said already; the command stops there.
  std::function<bool(KeyRules)> want_key;
  bool key_missing = false;  // want_key failed
};

// Works on one item; true when it succeeded.  Every failure has been said.
bool run_item(const WorkItem& item, RunContext& context);

// The passes a wipe makes: the configuration file KRF.CNF in the current
// directory when one is there and valid, else 3; a count of 0 or above 99
// counts as 3.
int configured_wipe_passes();

// A line on standard error: "krypsafe: SUBJECT: TEXT".  The progress line
// goes first.
void say_error(ProgressLine& bar, const std::string& subject, const std::string& text);
// A line on standard error unless -q: "TEXT".
void say_note(const RunContext& context, const std::string& text);

}  // namespace krf::cli

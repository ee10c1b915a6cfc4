#include "engine/engine.hpp"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "config/operation_state.hpp"
#include "common/host_identity.hpp"
#include "common/secure_clear.hpp"
#include "engine/engine_tuning.hpp"
#include "engine/run_window.hpp"
#include "engine/timing.hpp"
#include "filerun/file_job.hpp"
#include "platform/dos_chosen.hpp"
#include "platform/dos_drives.hpp"
#include "platform/dos_names.hpp"
#include "platform/paths.hpp"
#include "platform/term_cp437.hpp"

namespace krf {

EngineTuning engine_tuning;

namespace {

constexpr size_t kPathSize = kDosMaxPath + 1;

RunRecord last_run_record;

// The key as typed (code page 437) becomes the age passphrase in UTF-8.  The
// copy is made in room reserved at once, so that it never moves, and is
// wiped once the request holds it.
void set_age_passphrase(JobRequest& rq, const char* key) {
  const size_t n = strnlen(key, kKeyFieldSize - 1);
  if (n == 0) return;
  std::string utf8;
  utf8.reserve(3 * n + 1);  // every code page 437 character takes at most 3 bytes
  for (size_t i = 0; i < n; ++i) append_utf8(utf8, cp437_to_unicode(uint8_t(key[i])));
  rq.set_passphrase(utf8.data(), utf8.size());
  secure_clear(utf8.data(), utf8.capacity());
}

// A file chosen earlier that this run has just replaced, on the user's yes
// (a level 4 output keeps its name when its source is encrypted again), is
// gone: its name now leads to the run's output, and is taken as what it
// names, as a name typed since is.  A file replaced by anyone else is still
// refused under the old choice.
void forget_replaced_choices(OperationState& state, const JobResult& result) {
  struct stat out;
  if (!result.replaced || ::stat(result.output_path.c_str(), &out) != 0) return;
  const HostIdentity written = identity_of(out);
  for (ChosenFile* chosen : {&state.encrypt_source, &state.decrypt_source}) {
    struct stat now;
    if (chosen->bound() && !(chosen->id == written) && ::stat(chosen->host_path.c_str(), &now) == 0 &&
        identity_of(now) == written)
      *chosen = ChosenFile{};
  }
}

}  // namespace

const RunRecord& last_run() { return last_run_record; }

// One encrypt or decrypt run.  It takes what it needs of the operation state
// when it starts -- the mode, the level, the paths, the file chosen and its
// own copy of the key -- and uses only that: the screen blanker empties the
// kept key while a question waits, and that must not change a run half way.
// The form's fields become the request; the file run decides the rest.
int run_file_operation(BatchFiles* batch) {
  OperationState& state = operation_state;
  last_run_record = RunRecord{};
  if (!state.timing_done) measure_throughput();

  const bool encrypting = state.mode != 'D';
  char source[kPathSize] = {}, dest[kPathSize] = {}, dest_dir[kDirField] = {};
  JobRequest rq;
  rq.encrypting = encrypting;
  rq.level = state.encrypt_level;
  rq.set_key(state.key);
  // Level 4 encrypts with the key as the age passphrase; decrypting, the run
  // reads either format, so an age file needs the passphrase too.
  const bool age = encrypting && state.encrypt_level == kLevelAge;
  if (age || !encrypting) set_age_passphrase(rq, state.key);
  const ChosenFile& chosen = encrypting ? state.encrypt_source : state.decrypt_source;
  const bool next_free = encrypting && !age && batch && batch->next_free_name;
  if (encrypting) {
    join_path(source, state.encrypt_source_dir, state.encrypt_source_name);
    join_path(dest, state.encrypt_dest_dir, next_free || age ? "" : state.encrypt_dest_name);
    std::memcpy(dest_dir, state.encrypt_dest_dir, sizeof dest_dir);
  } else {
    join_path(source, state.decrypt_source_dir, state.decrypt_source_name);
    std::memcpy(dest_dir, state.decrypt_dest_dir, sizeof dest_dir);
  }
  dest_dir[sizeof dest_dir - 1] = '\0';

  // The source: the file chosen under this name, held to its host file; a
  // name typed since is taken as what it names now.
  ChosenFile file;
  if (chosen_for(chosen, source)) {
    file = chosen;
    rq.expect = file.id;
    rq.source_path = file.host_path;
  } else if (dos_resolve(source, rq.source_path) != DosErr::ok) {
    rq.source_path.clear();  // refused as unopened, in the window
  }
  if (!file.bound()) {
    file.dos_path = source;
    file.host_path = rq.source_path;
  }

  if (encrypting) {
    char name[kNameField] = {};
    path_name_part(name, source);
    rq.source_dos_name = name;
    rq.source_name = rq.source_path.empty() ? std::string(name) : file.host_name();
    std::string dir, out_name;
    if (age) {
      // The output is the source's real name and .age, in the destination
      // directory: the destination name of the form does not apply.
      if (dos_resolve(dest_dir, dir) == DosErr::ok) rq.out_dir = dir;
    } else if (next_free) {
      if (dos_resolve(dest_dir, dir) == DosErr::ok) rq.out_dir = dir;
      rq.next_free_name = true;
    } else if (output_place(dest, dir, out_name) &&
               (dos_valid_name(out_name) || !existing_name(dir, out_name).empty())) {
      rq.out_dir = dir;
      rq.out_name = out_name;
    }
  } else {
    std::string dir;
    if (dos_resolve(dest_dir, dir) == DosErr::ok) rq.out_dir = dir;
  }
  if (batch) {
    rq.batch_outputs = &batch->written;
    rq.batch_sources = &batch->sources;
  }

  RunWindowSetup setup;
  setup.encrypting = encrypting;
  setup.source = source;
  setup.dest = dest;
  setup.dest_dir = dest_dir;
  setup.auto_erase = state.auto_erase_destination == 'Y';
  setup.chosen = rq.expect.known();
  setup.dest_follows_run = next_free;
  setup.dest_named_by_run = age;
  setup.rate = state.encrypt_level == kLevelProp ? state.prop_rate : state.des_rate;
  setup.age_rate = state.age_rate;
  setup.source_host_name = file.host_name();
  RunWindow window(setup);
  JobResult result = run_file(rq, window.face());
  if (result.header_done) state.decipher_level = result.level;
  if (!result.ok()) return 0;

  last_run_record.source = file;
  last_run_record.source.id = result.source.id;
  last_run_record.as_read = result.source;
  last_run_record.output_path = result.output_path;
  forget_replaced_choices(state, result);
  window.success();
  return 1;
}

}  // namespace krf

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
#include "platform/paths.hpp"
#include "platform/term_cp437.hpp"

namespace krf {

EngineTuning engine_tuning;

namespace {

constexpr size_t kPathSize = kDosMaxPath + 1;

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

// What the forms chose, as the file run's request and the window's setup,
// with the buffers the window names the files by.  Built in place: the
// request is not copied (it holds the key).
struct FormRun {
  JobRequest request;
  RunWindowSetup window;
  ChosenFile source;  // the file as chosen, held to its host file when it was bound
  char source_path[kPathSize] = {};
  char dest[kPathSize] = {};
  char dest_dir[kDirField] = {};
};

// The form -> the request.  It takes what it needs of the operation state
// now -- the mode, the level, the paths, the file chosen and its own copy of
// the key -- so that nothing the state does later (the screen blanker
// empties the kept key while a question waits) changes the run half way.
// The file run decides the rest.
void request_from_form(const OperationState& form, BatchFiles* batch, FormRun& run) {
  JobRequest& rq = run.request;
  char (&source)[kPathSize] = run.source_path;
  char (&dest)[kPathSize] = run.dest;
  char (&dest_dir)[kDirField] = run.dest_dir;
  const bool encrypting = form.mode != 'D';
  rq.encrypting = encrypting;
  rq.level = form.encrypt_level;
  rq.set_key(form.key);
  // Level 4 encrypts with the key as the age passphrase; decrypting, the run
  // reads either format, so an age file needs the passphrase too.
  const bool age = encrypting && form.encrypt_level == kLevelAge;
  if (age || !encrypting) set_age_passphrase(rq, form.key);
  const ChosenFile& chosen = encrypting ? form.encrypt_source : form.decrypt_source;
  const bool next_free = encrypting && !age && batch && batch->next_free_name;
  if (encrypting) {
    join_path(source, form.encrypt_source_dir, form.encrypt_source_name);
    join_path(dest, form.encrypt_dest_dir, next_free || age ? "" : form.encrypt_dest_name);
    std::memcpy(dest_dir, form.encrypt_dest_dir, sizeof dest_dir);
  } else {
    join_path(source, form.decrypt_source_dir, form.decrypt_source_name);
    std::memcpy(dest_dir, form.decrypt_dest_dir, sizeof dest_dir);
  }
  dest_dir[sizeof dest_dir - 1] = '\0';

  // The source: the file chosen under this name, held to its host file; a
  // name typed since is taken as what it names now.
  ChosenFile& file = run.source;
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

  std::string dir;
  if (encrypting) {
    char name[kNameField] = {};
    path_name_part(name, source);
    rq.source_dos_name = name;
    rq.source_name = rq.source_path.empty() ? std::string(name) : file.host_name();
    std::string out_name;
    if (age) {
      // The output is the source's real name and .age, in the destination
      // directory: the destination name of the form does not apply.
      if (dos_resolve(dest_dir, dir) == DosErr::ok) rq.out_dir = dir;
    } else if (next_free) {
      if (dos_resolve(dest_dir, dir) == DosErr::ok) rq.out_dir = dir;
      rq.next_free_name = true;
    } else if (output_place(dest, dir, out_name)) {
      rq.out_dir = dir;
      rq.out_name = out_name;
    }
  } else if (dos_resolve(dest_dir, dir) == DosErr::ok) {
    rq.out_dir = dir;
  }
  if (batch) {
    rq.batch_outputs = &batch->written;
    rq.batch_sources = &batch->sources;
  }

  RunWindowSetup& setup = run.window;
  setup.encrypting = encrypting;
  setup.source = source;
  setup.dest = dest;
  setup.dest_dir = dest_dir;
  setup.auto_erase = form.auto_erase_destination == 'Y';
  setup.chosen = rq.expect.known();
  setup.dest_follows_run = next_free;
  setup.dest_named_by_run = age;
  setup.rate = form.encrypt_level == kLevelProp ? form.prop_rate : form.des_rate;
  setup.age_rate = form.age_rate;
  setup.source_host_name = file.host_name();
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

// One encrypt or decrypt run: form -> request -> run -> result.
int run_file_operation(BatchFiles* batch, RunRecord* ran) {
  OperationState& state = operation_state;
  if (!state.timing_done) measure_throughput();
  FormRun run;
  request_from_form(state, batch, run);
  RunWindow window(run.window);
  const JobResult result = run_file(run.request, window.face());
  if (result.header_done) state.decipher_level = result.level;
  if (!result.ok()) return 0;
  if (ran) {
    ran->source = run.source;
    ran->source.id = result.source.id;
    ran->as_read = result.source;
    ran->output_path = result.output_path;
  }
  forget_replaced_choices(state, result);
  window.success();
  return 1;
}

}  // namespace krf

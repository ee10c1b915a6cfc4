#include "filerun/run_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "common/host_identity.hpp"
#include "filerun/host_names.hpp"

namespace krf {

bool RunFiles::fail(JobFailure why, const std::string& path, int err) {
  result_.failure = why;
  result_.error = err;
  result_.failed_path = path;
  face_.failed(why, path, err);
  return false;
}

bool RunFiles::open_source() {
  plan_.source_path = rq_.source_path;
  if (rq_.source_fd >= 0) return true;
  // Never blocks on a FIFO; a file that is no longer the one chosen is not
  // there any more.
  RegularFile f;
  switch (open_regular_file(rq_.source_path, O_RDONLY, f, rq_.expect)) {
    case OpenRegular::ok: break;
    case OpenRegular::failed:
      return fail(f.err == ENOENT || f.err == ENOTDIR || f.err == ELOOP ? JobFailure::source_missing
                                                                       : JobFailure::source_unopened,
                  rq_.source_path, f.err);
    case OpenRegular::not_regular:
      return fail(rq_.expect.known() ? JobFailure::source_missing : JobFailure::source_unopened, rq_.source_path);
    case OpenRegular::not_chosen: return fail(JobFailure::source_missing, rq_.source_path);
  }
  src_ = std::move(f.fd);
  result_.source = state_of(f.st);
  source_size_ = uint64_t(f.st.st_size);
  return true;
}

bool RunFiles::among(const std::vector<HostIdentity>* ids, const HostIdentity& id) {
  return ids && std::find(ids->begin(), ids->end(), id) != ids->end();
}

bool RunFiles::open_output(const std::string& name, bool named_by_file, bool header_named) {
  plan_.output_name = name;
  face_.output_named(name);
  if (!makes_output_file()) return true;
  if (rq_.out_dir.empty()) return fail(JobFailure::no_output, name, ENOENT);
  JobOutput out{rq_.out_dir, name, "", false, false};
  out.named_by_file = named_by_file;
  bool replace = false;
  for (bool asked = false;; asked = true) {
    out.hidden_name = header_named && !out.name.empty() && out.name[0] == '.';
    // Ignoring case is how DOS finds an 8.3 name; a real host name matches
    // only itself.
    out.existing = existing_name(out.dir, out.name, !rq_.exact_output_name && !out.named_by_file);
    if (out.existing.empty()) break;
    struct stat st;
    const std::string path = host_join(out.dir, out.existing);
    // Something that is not a regular file keeps its name: never asked
    // about, never written over.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) break;
    out.is_source = result_.source.known && identity_of(st) == result_.source.id;
    out.written_by_batch = among(rq_.batch_outputs, identity_of(st));
    out.read_by_batch = among(rq_.batch_sources, identity_of(st));
    if (out.is_source && !asked) return fail(JobFailure::same_file, path);
    const std::string before = out.dir + '/' + out.name;
    const OverwriteReply reply = face_.output_exists(out);
    if (reply == OverwriteReply::stop) return fail(JobFailure::name_taken, path);
    if (reply == OverwriteReply::replace && !out.is_source && !out.read_by_batch) {
      replace = true;
      break;
    }
    // A name the user typed is not the one the file keeps.
    if (out.dir + '/' + out.name != before) out.named_by_file = header_named = false;
  }
  const std::string dest = host_join(out.dir, replace ? out.existing : out.name);
  if (const int e = pending_begin(out_, dest, replace)) return fail(JobFailure::no_output, dest, e);
  plan_.output_path = dest;
  plan_.output_name = replace ? out.existing : out.name;
  result_.output_path = dest;
  return true;
}

bool RunFiles::source_unchanged(const uint64_t* read) {
  if (!result_.source.known) return true;
  struct stat st;
  if ((read && *read != uint64_t(result_.source.size)) || ::fstat(source_fd(), &st) != 0 ||
      !same_state(state_of(st), result_.source))
    return fail(JobFailure::source_changed, rq_.source_path);
  return true;
}

void RunFiles::keep_mode(uint32_t bits) { out_.mode = mode_t(bits & 0777 & ~current_umask()); }

bool RunFiles::set_output_time(const timespec& mtime) {
  const timespec times[2] = {{0, UTIME_OMIT}, mtime};
  if (::futimens(output_fd(), times) != 0) return fail(JobFailure::write_failed, plan_.output_path, errno);
  return true;
}

bool RunFiles::commit(const std::function<std::string()>& next_name) {
  struct stat st;
  const bool have_id = ::fstat(output_fd(), &st) == 0;
  const bool replacing = out_.replace;
  if (const int e = pending_commit(out_, next_name))
    return e == EEXIST ? fail(JobFailure::name_taken, plan_.output_path)
                       : fail(JobFailure::write_failed, plan_.output_path, e);
  result_.output_path = out_.committed;
  result_.replaced = replacing;
  if (rq_.batch_outputs && have_id) rq_.batch_outputs->push_back(identity_of(st));
  return true;
}

}  // namespace krf

// What a run does to host files, whichever format it reads or writes: the
// source opened and held to the file chosen; the output's name asked about
// when it is taken, and the output started with no name; the source found
// unchanged once it has been read; the output given its permissions and
// date and put in place only when it is whole.  Each format's run (krf's
// container in file_job.cpp, age in age_job.cpp) is one of these.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "common/pending_file.hpp"
#include "common/posix_file.hpp"
#include "filerun/file_job.hpp"

namespace krf {

class RunFiles {
 protected:
  RunFiles(const JobRequest& rq, JobFace& face) : rq_(rq), face_(face) {}
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // The run fails: the result says why, and the face is told.  Always false.
  bool fail(JobFailure why, const std::string& path, int err = 0);

  int source_fd() const { return rq_.source_fd >= 0 ? rq_.source_fd : src_.get(); }
  // The descriptor the output goes to; -1 when it goes nowhere (check).
  int output_fd() const { return rq_.check_only ? -1 : rq_.out_fd >= 0 ? rq_.out_fd : out_.fd.get(); }
  // The output is a host file that the run makes and names.
  bool makes_output_file() const { return !rq_.check_only && rq_.out_fd < 0; }

  // A source named by its path opens without blocking (what is not a
  // regular file is not a source) and is still the file chosen; its state
  // goes to the result, its length to source_size_.  A descriptor source is
  // open already.
  bool open_source();

  // The output, named `name` in the request's directory.  A taken name is
  // asked about (the face may rename it, or agree to replace the file once
  // the new one is whole); the output is then started with no name.
  //   named_by_file: `name` is the real host name the encrypted file keeps,
  //     which matches only itself (never another name ignoring case);
  //   header_named: `name`, real or 8.3, is the file's choice, not the
  //     user's: one beginning with a dot never replaces a file unasked.
  // To a descriptor, or nowhere, there is nothing to open.
  bool open_output(const std::string& name, bool named_by_file, bool header_named);

  // Once the body is read: the source is as it was when it was opened --
  // the same length and time now, and, where `read` is given, every byte
  // of that length read.
  bool source_unchanged(const uint64_t* read);

  // The output is given these permission bits, less the umask (as tar gives
  // them to an ordinary user; set-user-ID, set-group-ID and sticky never),
  // when it is put in place, and this modification time now.
  void keep_mode(uint32_t bits);
  bool set_output_time(const timespec& mtime);

  // The output takes its name, replacing the file agreed to; a name taken
  // meanwhile gives next_name()'s ("" or no function: the run fails).  The
  // batch's list of outputs gains it.
  bool commit(const std::function<std::string()>& next_name = {});

  const JobRequest& rq_;
  JobFace& face_;
  JobResult result_;
  JobPlan plan_;
  Fd src_;
  PendingFile out_;
  uint64_t source_size_ = 0;  // a source file's length when it was opened

 private:
  static bool among(const std::vector<HostIdentity>* ids, const HostIdentity& id);
};

}  // namespace krf

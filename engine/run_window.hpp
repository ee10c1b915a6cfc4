// krf's face of a run: the progress window it shows from start to end, the
// boxes that report a failure and the questions asked on the way (an
// existing output, damage, abandoning the run).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "filerun/file_job.hpp"

namespace krf {

struct RunWindowSetup {
  bool encrypting = true;
  const char* source = "";      // the source as the window names it (a DOS path)
  char* dest = nullptr;         // kDosMaxPath + 1 bytes: the destination as the window names it, kept up to date
  const char* dest_dir = "";    // the destination's DOS directory
  bool auto_erase = false;      // "Automatically erase": an existing output is replaced unasked where that is safe
  bool chosen = false;          // the source was chosen and is held to its host file
  bool dest_follows_run = false;  // encrypting: the run picks the output's name
  bool dest_named_by_run = false;  // encrypting at level 4: the output is the source's real name and .age
  float rate = 0;               // bytes a second, for the time estimate
  float age_rate = 0;           // the same for a run in the age format
  std::string source_host_name;  // the source's name on the host
};

// The window, open (and the help topic of a run set) while this lives.
class RunWindow {
 public:
  explicit RunWindow(const RunWindowSetup& setup);
  ~RunWindow();
  RunWindow(const RunWindow&) = delete;
  RunWindow& operator=(const RunWindow&) = delete;

  JobFace& face();
  // The run succeeded: the window says so (and stays a moment).
  void success();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where a DOS path's output would go: the host directory and the name as
// written.  False when the directory cannot be found, or the name is neither
// one DOS could make nor that of an entry there (a long host name typed as
// it stands).
bool output_place(const char* dos_path, std::string& host_dir, std::string& name);

}  // namespace krf

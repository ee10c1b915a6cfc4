// Running another program on the terminal while this one waits: the DOS
// shell's command interpreter.
#pragma once
#include <string>

namespace krf {

// The interactive shell the user asked for: $SHELL when it is set and not
// empty, else /bin/sh.
std::string user_shell_path();

// Runs the program at path (no search along PATH) with the one argument
// argv[0] = its file name, in host_dir when that is not empty, with the
// process's environment.  On a terminal the child gets its own process group
// as the terminal's foreground group, so Ctrl+C and Ctrl+\ reach it and its
// programs, not this process; SIGINT, SIGQUIT and the job-control signals are
// at their defaults in the child.  Waits for it to end (a stopped child is
// sent on again) and takes the terminal back.
// 0 when the program ran (whatever its exit status); otherwise the errno of
// the failure to start it: ENOENT not found, ENOEXEC or EACCES not
// executable, ENOMEM or EAGAIN no room for another process, anything else.
int run_foreground_child(const std::string& path, const std::string& host_dir);

}  // namespace krf

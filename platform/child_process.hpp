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

// The shell started when $SHELL cannot be: /bin/sh.  Tests may name another.
const std::string& fallback_shell_path();
void set_fallback_shell_path(const std::string& path);

// For a signal handler that is about to end this program while a child of
// run_foreground_child runs: sends its process group SIGHUP (and SIGCONT, in
// case it is stopped), waits up to about a second for the child to end
// (then kills it), and takes the terminal's foreground back to this
// process's group.  True when there was a child.  Async-signal-safe.
bool end_foreground_child_now();

}  // namespace krf

// The signals whose default action ends the process (with or without a core
// dump), except SIGKILL, which cannot be caught: the standard ones and every
// real-time signal.  A program that must leave
// things tidy when it ends (the terminal given back, a half-written output
// removed) handles or ignores each of them.
#pragma once
#include <vector>

namespace krf {

// In signal-number order, SIGRTMIN..SIGRTMAX at the end.  Built once; safe
// to call before any handler is installed (not from a handler).
const std::vector<int>& ending_signals();

// For the command-line programs: handler (which should tidy up, restore the
// default action and raise the signal again) on every ending signal, once;
// SIGPIPE and SIGXFSZ ignored, so that a closed pipe or a file over the size
// limit fails the write, which is reported, instead of ending the program.
void handle_ending_signals(void (*handler)(int));

}  // namespace krf

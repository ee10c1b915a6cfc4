// The signals whose default action ends the process (with or without a core
// dump), except SIGKILL, which cannot be caught: the standard ones and every
// real-time signal.  A program that must leave
// things tidy when it ends (the terminal given back, a half-written output
// removed) handles or ignores each of them.
#pragma once
#include <termios.h>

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

// For a handler of a program that has the terminal in a mode of its own
// (echo off for a key, raw for a screen): gives the terminal `saved` back at
// once and throws away what was typed and not yet read, so that a half-typed
// key never reaches the shell that reads the terminal next, nor its history.
// Unlike TCSAFLUSH it does not wait for output to drain first: a terminal
// stopped with Ctrl+S must not hold up a program that is ending, and no
// input can slip in during such a wait.  0, or -1 with errno.
// Async-signal-safe.
int restore_terminal_dropping_input(int fd, const struct termios& saved);

}  // namespace krf

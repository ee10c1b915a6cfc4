// Sorting the file list: files by name, date, size or one of the two time
// estimates, directories by name, drives never; forwards or backwards.
#pragma once

namespace krf {

// Sorts the file list in place by the key letter (N, F, S, P or D) in the
// current sort direction ('F' ascending, anything else descending), with the
// "Sorting" window on screen.  Entries with equal keys keep their order.  A
// letter not among the keys leaves the list as it is.
void sort_file_list(char key);

// The "Directory Sort" prompt: a key letter becomes the current sort field
// and the list is sorted by it; T flips the current direction and asks
// again; Esc returns without sorting (cancel_flag cleared).
void ask_sort_key();

// The sort alone, without the window (benchmarks, tests).
void sort_file_list_quietly(char key);

}  // namespace krf

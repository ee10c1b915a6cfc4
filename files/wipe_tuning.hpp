// Knobs of the wipe for its tests and its benchmark; the program never
// changes them.
#pragma once

namespace krf {

struct WipeTuning {
  bool final_pause = true;  // the 50-tick pause before the window goes (benchmark: off)
  // Called after each pattern has been written and forced to the disk, with
  // the open descriptor, the pass (1-based) and the pattern's byte (tests).
  void (*after_pattern)(int fd, int pass, unsigned char byte) = nullptr;
};
extern WipeTuning wipe_tuning;

}  // namespace krf

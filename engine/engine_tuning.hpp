// Knobs of the engine for its tests and its benchmark; the program never
// changes them.
#pragma once
#include <cstdint>

namespace krf {

struct EngineTuning {
  bool show_progress = true;   // the per-chunk progress display (benchmark: off to measure its cost)
  bool final_pause = true;     // the pause after "Operation successful!"
};
extern EngineTuning engine_tuning;

}  // namespace krf

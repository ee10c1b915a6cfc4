#include "files/wipe.hpp"

namespace krf {

// Not there yet.
int wipe_file(const char*) { return 0; }

}  // namespace krf

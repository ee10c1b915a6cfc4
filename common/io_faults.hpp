// A seam for tests in every layer that reads or writes files: a test arms a
// failure (EIO, ENOSPC, ...) for the Nth read, write, flush to disk or final
// rename from now on, and the layer fails that call as the disk would.  The
// program never arms one; disarmed, a check costs one atomic load.
#pragma once
#include <cstdint>

namespace krf {

enum class IoFault : uint8_t { read, write, flush, rename };

// The nth (1-based) call of op from now fails with error; one at a time.
void io_fault_arm(IoFault op, int nth, int error);
void io_fault_disarm();
// True while an armed failure has not yet happened (a test checks that the
// run reached the call it meant to fail).
bool io_fault_armed();

// Called by the I/O layers before each operation of its kind: 0 to go on,
// otherwise the errno to fail with (the armed failure is then used up).
int io_fault_check(IoFault op);

}  // namespace krf

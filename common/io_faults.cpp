/*
 * Holds a single armed failure in atomics; arming again overwrites it.
 */
#include "common/io_faults.hpp"

#include <atomic>

namespace krf {

namespace {
std::atomic<bool> armed{false};
std::atomic<int> armed_op{0};
std::atomic<int> countdown{0};
std::atomic<int> armed_error{0};
}  // namespace

void io_fault_arm(IoFault op, int nth, int error) {
  armed_op.store(int(op));
  countdown.store(nth < 1 ? 1 : nth);
  armed_error.store(error);
  // Stored last, with release, so a thread that sees armed set also sees the values above.
  armed.store(true, std::memory_order_release);
}

void io_fault_disarm() { armed.store(false, std::memory_order_release); }

bool io_fault_armed() { return armed.load(std::memory_order_acquire); }

int io_fault_check(IoFault op) {
  if (!armed.load(std::memory_order_acquire) || armed_op.load() != int(op)) return 0;
  // With nth = 3, two matching calls pass and the third, finding 1, fails.
  if (countdown.fetch_sub(1) != 1) return 0;
  armed.store(false);
  return armed_error.load();
}

}  // namespace krf

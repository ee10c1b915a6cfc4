/*
 * Holds the one operation record and wipes its key on request, reset and destruction.
 */
#include "config/operation_state.hpp"

#include "common/secure_clear.hpp"

namespace krf {

OperationState operation_state;

// Runs for temporaries and copies too, so each wipes its own key.
OperationState::~OperationState() { secure_clear(key, sizeof key); }

void operation_state_reset() {
  clear_kept_key();
  operation_state = OperationState{};
}

void clear_kept_key() { secure_clear(operation_state.key, sizeof operation_state.key); }

}  // namespace krf

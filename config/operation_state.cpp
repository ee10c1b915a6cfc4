/*
 * Holds the one operation record and wipes its key through secure_clear on request, before a reset
 * and in the destructor, so copies clear theirs too.
 */
#include "config/operation_state.hpp"

#include "common/secret_memory.hpp"
#include "common/secure_clear.hpp"

namespace krf {

OperationState operation_state;

OperationState::~OperationState() { secure_clear(key, sizeof key); }

void operation_state_reset() {
  clear_kept_key();
  operation_state = OperationState{};
}

void clear_kept_key() { secure_clear(operation_state.key, sizeof operation_state.key); }

void lock_operation_state() { lock_secret_pages(&operation_state, sizeof operation_state); }

}  // namespace krf

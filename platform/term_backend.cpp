/*
 * Keeps one program-wide backend pointer; replacing it does not delete the previous backend.
 */
#include "platform/term_backend.hpp"

namespace krf {
namespace {
TermBackend* current_backend = nullptr;
}

TermBackend* term_backend() { return current_backend; }
void term_set_backend(TermBackend* backend) { current_backend = backend; }

}  // namespace krf

#include "ui/look.hpp"

namespace krf {

UiLook ui_look;

}  // namespace krf

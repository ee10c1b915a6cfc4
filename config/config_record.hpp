// The configuration record in force and the copy the install screens
// change; the record and its file image are in common/config_image.hpp.
#pragma once
#include "common/config_image.hpp"
#include "ui/look.hpp"

namespace krf {

// The record in force, read by every screen, and the copy the install
// screens change until a save makes it the record in force.
extern ConfigRecord config;
extern ConfigRecord config_edit;

// Makes r the record in force, and hands its colours and sound setting to
// the screen kit.  Every change of the record in force goes through here.
void use_config(const ConfigRecord& r);

}  // namespace krf

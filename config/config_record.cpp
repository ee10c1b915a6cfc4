/*
 * Copies the record and then rebuilds the screen kit's look from its fields, so one call changes
 * both.
 */
#include "config/config_record.hpp"

namespace krf {

ConfigRecord config;
ConfigRecord config_edit;

void use_config(const ConfigRecord& r) {
  config = r;
  ui_look = UiLook{r.border_text_color,    r.main_background, r.secondary_background, r.alternate_background,
                   r.main_text_color,      r.secondary_text_color, r.sound};
}

}  // namespace krf

// The install screens: each changes config_edit, the working copy of the
// configuration record, never the record in force.  The caller runs
// save_config after each, where the user keeps the change (save) or leaves
// it pending (Esc).
#pragma once
#include <cstdint>

namespace krf {

inline constexpr uint16_t kHelpInstallPaths = 50;
inline constexpr uint16_t kHelpWipePasses = 53;
inline constexpr uint16_t kHelpSound = 55;
inline constexpr uint16_t kHelpInstallColors[] = {60, 61};
inline constexpr uint16_t kHelpColorSample = 65;
inline constexpr uint16_t kHelpDirSort = 405;

// Install / Sound: beep on errors, Y or N.
void sound_screen();
// Install / Colors: the six colours, with Ctrl+D for the sample window.
void colors_screen();
// The edited colours in use: every text colour on every background.
void color_sample_window();
// Install / Paths: the six default directories.
void paths_screen();
// Install / DirSort: the default sort field and direction.
void dirsort_screen();
// Install / AutoWipe: wipe the source after encryption, after decryption.
void autowipe_screen();
// Install / WipePass: passes of the secure wipe, 1-99; the count wipes use
// changes at once, saved or not.
void wipepass_screen();

}  // namespace krf

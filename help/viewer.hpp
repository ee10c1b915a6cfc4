// The help and manual viewer: the pages of the current help context, one
// after another, in a window over the whole screen.
//
// The help files are KRF_HM.INX and KRF_HM.TXT in the configured help/manual
// directory.  With no directory configured they are taken from the current
// directory when the index is there, and otherwise from the copies installed
// beside the krf program.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "ui/window.hpp"

namespace krf {

// Reloads the help index from the help/manual directory help_path (at most
// 60 characters; empty for none configured), an all-zero index when the file
// cannot be read.  Later pages are read from the same place.
inline constexpr size_t kHelpPathMax = 60;
void load_help_files(const char* help_path);

// Pages are read from these bytes (the whole help text, kept by the caller)
// instead of the help text file, until the next load_help_files.  For the
// fuzz target, which gives the viewer its index and text without files.
void use_help_text_in_memory(std::span<const uint8_t> text);

// Writes the page of one location into the window (its interior image, at
// the window's cursor), or the text that says why there is none.
void show_help_page(uint16_t location, Window& window);

// The viewer on the current help context; returns when the user leaves it.
// The key layer calls it for F1 (except while it runs).
void show_help();

// The directory the installed help files are looked for in when none is
// configured and the current directory has no index: the program's own.
// Tests may point it elsewhere.
const std::string& help_program_dir();
void set_help_program_dir(const std::string& host_dir);

// Help location of a screen with no help of its own ... the title screen.
inline constexpr uint16_t kHelpTitle = 1;

}  // namespace krf

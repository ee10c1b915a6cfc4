// The full-screen forms on which the user confirms or changes an operation's
// settings before encrypting or decrypting: one for a single file and one
// for the files tagged in the directory listing, each for both directions.
//
// Each edits the operation state in place, field by field, and returns 1
// when the user finishes with valid values (Enter on the last field, or F10)
// or 0 when the user leaves with Esc.  Changes already made stay either way.
#pragma once
#include <cstddef>
#include <cstdint>

namespace krf {

int encrypt_single_setup();
int encrypt_tagged_setup();
int decrypt_single_setup();
int decrypt_tagged_setup();

// Help topics of the forms.
inline constexpr uint16_t kHelpEncryptSingle[] = {45, 46, 30};
inline constexpr uint16_t kHelpEncryptTagged[] = {48, 30};
inline constexpr uint16_t kHelpDecryptSingle[] = {40, 41, 30};
inline constexpr uint16_t kHelpDecryptTagged[] = {43, 30};

// Length of a key made by Ctrl+K.
inline constexpr int kRandomKeyLength = 10;

// Fills dest with `length` letters (a-z, A-Z), each drawn evenly from the
// operating system's random source, and a NUL.  False, dest untouched, when
// the source cannot be read.
bool make_random_key(char* dest, size_t length);

// The encrypt form's default output name: the first free name
// SOURCEBASE.~00 .. .~99, then .~AA .. .~ZZ, in the destination directory.
// 1 with the name in dest (13 bytes); 0 when none is free (dest holds the
// last name tried) or the source name has no base (dest empty).
int make_unique_name(char* dest, const char* source_name, const char* dest_dir);

}  // namespace krf

// The file-name rules both programs share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace krf {

// A character DOS accepts in a short file name (either case): letters,
// digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.  Bytes from 80h up are not
// accepted: host names are UTF-8, and a name typed in code page 437 would not
// find its way back to the same host bytes.
bool dos_name_char(char c);

// A name read from outside bytes (a file's header, an armoured text) is used
// as a file name only when it is a plain name: not empty, not "." or "..",
// no control characters, no drive or directory separator (: \ /) and no
// wildcard (* ?), so it names exactly one file in the directory it is put in.
bool is_plain_file_name(std::string_view name);

// A host name read from outside bytes (the real name an encrypted file
// keeps) is given to a file only when it is a plain host name: valid UTF-8
// (no overlong forms, no surrogates), not empty, not "." or "..", no control
// characters (C0, DEL, C1), no slash, and not the form of a hidden temporary.
bool is_plain_host_name(std::string_view name);

// Whether a name has the form of the hidden temporaries that files are
// written under before they take their names (.krf-*.tmp, any case): such a
// name read from outside bytes is not a plain name, since a later run's
// sweep could take the file for a killed run's leftover.
bool is_pending_temporary_name(std::string_view name);

// The length of the UTF-8 sequence at s[i] (1 to 4) with its code point in
// `code`, or 0 when no valid sequence starts there (overlong forms,
// surrogates and code points above 10FFFF included).
size_t utf8_sequence(std::string_view s, size_t i, uint32_t& code);

}  // namespace krf

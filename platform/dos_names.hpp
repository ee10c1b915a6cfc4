// DOS 8.3 names: validity, wildcard matching, and the names a host directory
// shows under.
//
// A host name that is a valid 8.3 name and unique in its directory when
// upper-cased shows as itself upper-cased.  Every other name (long, with
// blanks or odd characters, starting with a period, or clashing with another
// name that differs only in case) shows as an alias made from that name
// alone: up to three characters of its stem, a tilde, four characters of a
// code worked out from every byte of the host name, and up to three
// characters of its extension ("Quarterly Report.xlsx" -> "QUA~K146.XLS").
// A file therefore keeps its alias while it exists, whatever else comes into
// or leaves its directory.  Only when two names of one directory would show
// under the same alias (or an alias equals a real 8.3 name there) does the
// later of them in byte order take the alias of the next round.  An alias
// never equals the upper-cased form of any host name in the directory.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/file_names.hpp"  // dos_name_char
#include "common/posix_file.hpp"  // ascii_upper

namespace krf {

// The characters the screens' fields take for a file mask, a directory path
// and a file name.
inline constexpr const char* kMaskCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_~*?@.";
inline constexpr const char* kPathCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.\\:~@";
inline constexpr const char* kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~@";

// 'a'..'z' to 'A'..'Z'; every other byte unchanged.
inline char dos_upcase(char c) { return ascii_upper(c); }
std::string dos_upcase(std::string_view s);

// A valid 8.3 name: one to eight name characters, then optionally a period
// and one to three more.  "." and ".." are not names.
bool dos_valid_name(std::string_view name);

// DOS wildcard matching of an 8.3 name against a pattern.  Name and extension
// are matched separately, each blank-padded to 8 and 3 characters: '*' fills
// the rest of its part with '?', and '?' matches any one character or the
// padding, so "A?" finds "A" and "AB" but "A?C" does not find "AC".  A pattern
// without a period has an empty extension ("*" finds only names without one).
// Characters beyond 8 (name) or 3 (extension) in the pattern are ignored.
// "." and ".." match as the single parts "." and "..", blank-padded.
// Case is ignored.
bool dos_match(std::string_view pattern, std::string_view name);

// The names a directory's entries show under, one per host name, in the same
// order as the input.  Host names must be distinct and must not be "." or "..".
std::vector<std::string> dos_display_names(const std::vector<std::string>& host_names);

// The alias of a host name in a given round (0 first), whatever its
// directory holds.
std::string dos_alias(std::string_view host, unsigned round = 0);

// The name a host name shows under when nothing beside it is known: its
// 8.3 name upper-cased, or its alias.
std::string dos_name_alone(std::string_view host);

}  // namespace krf

#include "platform/dos_names.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace krf {

std::string dos_upcase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = dos_upcase(c);
  return out;
}

bool dos_valid_name(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(base.begin(), base.end(), dos_name_char) && std::all_of(ext.begin(), ext.end(), dos_name_char);
}

namespace {

// The 11-character blank-padded form of a name or a pattern ("A.TXT" ->
// "A       TXT").  In a pattern '*' becomes '?' up to the end of its part.
std::string padded_form(std::string_view s) {
  std::string out(11, ' ');
  if (s == "." || s == "..") {
    out.replace(0, s.size(), s);
    return out;
  }
  const size_t dot = s.find('.');
  std::string_view base = s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  ext = ext.substr(0, ext.find('.'));
  auto fill = [&out](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = dos_upcase(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

}  // namespace

bool dos_match(std::string_view pattern, std::string_view name) {
  const std::string p = padded_form(pattern);
  const std::string n = padded_form(name);
  for (size_t i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

namespace {

// The stem and extension an alias is built from: leading periods dropped, the
// extension taken after the last period, blanks and other periods dropped,
// characters DOS does not accept turned into '_' (a UTF-8 sequence counts as
// one character), upper-cased.
void alias_parts(std::string_view host, std::string& stem, std::string& ext) {
  while (!host.empty() && host.front() == '.') host.remove_prefix(1);
  const size_t dot = host.rfind('.');
  std::string_view base = host, extension;
  if (dot != std::string_view::npos) {
    base = host.substr(0, dot);
    extension = host.substr(dot + 1);
  }
  auto clean = [](std::string_view in, size_t limit) {
    std::string out;
    for (char c : in) {
      if (out.size() >= limit) break;
      const auto u = static_cast<unsigned char>(c);
      if (c == ' ' || c == '.' || (u >= 0x80 && u < 0xC0)) continue;  // dropped, or inside a UTF-8 sequence
      out.push_back(dos_name_char(c) ? dos_upcase(c) : '_');
    }
    return out;
  };
  stem = clean(base, 8);
  ext = clean(extension, 3);
  if (stem.empty()) stem = "_";
}

}  // namespace

namespace {

// The characters of an alias's code: digits and the capitals that cannot be
// mistaken for them or for each other (no I, L, O or U).
constexpr char kCodeAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(sizeof kCodeAlphabet == 33);

// A 64-bit hash of the host name's bytes and the round (FNV-1a, then a
// final mix), fixed for ever: aliases are shown, typed and documented.
uint64_t name_hash(std::string_view host, unsigned round) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : host) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  h ^= uint64_t(round) * 0x9e3779b97f4a7c15ull;
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h;
}

}  // namespace

std::string dos_alias(std::string_view host, unsigned round) {
  std::string stem, ext;
  alias_parts(host, stem, ext);
  // Four code characters (about a million codes per stem) in the first
  // rounds; a directory so full of like names that those run out gets
  // longer codes and shorter stems.
  const size_t code = std::min<size_t>(7, 4 + round / 16);
  const size_t keep = std::min(stem.size(), 7 - code);
  std::string alias = stem.substr(0, keep) + '~';
  uint64_t h = name_hash(host, round);
  for (size_t i = 0; i < code; ++i, h >>= 5) alias += kCodeAlphabet[h & 31];
  if (!ext.empty()) alias += '.' + ext;
  return alias;
}

std::vector<std::string> dos_display_names(const std::vector<std::string>& host_names) {
  const size_t n = host_names.size();
  std::vector<std::string> shown(n);

  // Every host name that is a valid 8.3 name reserves its upper-cased form,
  // so no alias can ever be mistaken for a real name; it keeps that form only
  // when no other host name upper-cases to the same text.
  std::unordered_map<std::string, int> upper_count;
  upper_count.reserve(n);
  for (const auto& h : host_names)
    if (dos_valid_name(h)) ++upper_count[dos_upcase(h)];
  std::unordered_set<std::string> taken;
  taken.reserve(n * 2);
  for (const auto& [upper, count] : upper_count) taken.insert(upper);

  std::vector<size_t> need_alias;
  for (size_t i = 0; i < n; ++i) {
    const std::string& h = host_names[i];
    if (dos_valid_name(h)) {
      std::string upper = dos_upcase(h);
      if (upper_count[upper] == 1) {
        shown[i] = std::move(upper);
        continue;
      }
    }
    need_alias.push_back(i);
  }
  // Each name takes the alias of its first round that nothing before it has
  // taken; names whose first aliases meet (about one pair in a million among
  // names alike in their first three characters and extension) are settled
  // in the byte order of their host names.
  std::sort(need_alias.begin(), need_alias.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  for (size_t i : need_alias) {
    for (unsigned round = 0;; ++round) {
      std::string alias = dos_alias(host_names[i], round);
      if (taken.insert(alias).second) {
        shown[i] = std::move(alias);
        break;
      }
    }
  }
  return shown;
}

std::string dos_name_alone(std::string_view host) {
  return dos_valid_name(host) ? dos_upcase(host) : dos_alias(host);
}

}  // namespace krf

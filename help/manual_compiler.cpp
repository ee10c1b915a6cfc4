/*
 * Compiles the UTF-8 manual source into code-page-437 help text and its index, collecting errors
 * rather than stopping at the first. Compiler::run first splits the source into pages at their
 * headers, then converts each page line by line, noting where it begins in the growing text. Index
 * records are written last from those offsets, in source order. The markup state is carried from
 * line to line within a page and starts afresh for the next. Text and index are produced even when
 * there are errors, so a caller must look at the error list before using them.
 */
#include "help/manual_compiler.hpp"

#include <array>
#include <charconv>
#include <set>

namespace krf {

namespace {

// Unicode of code-page-437 bytes 80h-FFh.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Glyphs of bytes 01h-1Fh; 0 where the byte means something in a page
// (backspace, tab, line feed, carriage return, the two colour switches).
constexpr std::array<char16_t, 32> kLow = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0,      0,      0,      0x2642, 0x2640, 0,      0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0,      0,       // 18
};

struct Utf8 {
  char32_t cp;
  size_t len;  // 0: malformed
};

// Decodes the character that starts at s[i]; i must be below s.size(). For E2 8C 82 the lead byte
// gives 2, the next makes it 8Ch and the last 2302h, with a length of 3.
Utf8 decode_utf8(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return {c, 1};
  size_t n = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
  else return {0, 0};
  // Must come before the loop, which reads the continuation bytes without a bounds check of its
  // own.
  if (i + n > s.size()) return {0, 0};
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The smallest code point each length may encode, indexed by length. C0 80 decodes to 0, which
  // is below 80h, so this overlong form is refused, as are surrogates.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, n};
}

std::string hex_cp(char32_t cp) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string h;
  // The low four digits are always written, higher ones only when needed: 23h gives U+0023 and
  // 1F600h gives U+1F600.
  for (int shift = 20; shift >= 0; shift -= 4)
    if (shift < 16 || (cp >> shift)) h += kDigits[(cp >> shift) & 0xF];
  return "U+" + h;
}

// A page being collected. Location 0 marks one whose header was rejected; its lines are gathered
// but never converted.
struct PageSource {
  ManualPage page;
  std::vector<std::pair<int, std::string>> lines;  // source line number, text
};

// Good for one run only, since run moves out_ away at its end. Every step adds its errors to out_.
class Compiler {
 public:
  ManualBuild run(std::string_view source);

 private:
  void error(int line, const std::string& what) { out_.errors.push_back("line " + std::to_string(line) + ": " + what); }
  bool parse_header(int line_no, std::string_view line, ManualPage& page);
  std::string convert_line(int line_no, std::string_view line, bool& em, bool& hl);

  ManualBuild out_;
};

bool Compiler::parse_header(int line_no, std::string_view line, ManualPage& page) {
  std::string_view rest = line.substr(2);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // The number must end at a blank or at the end of the line, so "20050x" is refused. from_chars
  // also fails on a minus sign and on a value too large for unsigned.
  if (ec != std::errc() || (end != rest.data() + rest.size() && *end != ' ')) {
    error(line_no, "a page header is \"@@ <location> <label>\"");
    return false;
  }
  // Checked before the cast to 16 bits, which would turn 65537 into location 1.
  if (value == kHelpNoLocation || value >= kHelpUnusedLocation) {
    error(line_no, "location " + std::to_string(value) + " is out of range (1-65534)");
    return false;
  }
  page.location = static_cast<uint16_t>(value);
  std::string_view label(end, static_cast<size_t>(rest.data() + rest.size() - end));
  while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
  page.label = std::string(label);
  page.source_line = line_no;
  return true;
}

// Converts one line, without its line end. em and hl come in as the previous line left them and go
// out updated, so markup may span lines. Most errors skip only the offending piece, so one run can
// report several.
std::string Compiler::convert_line(int line_no, std::string_view line, bool& em, bool& hl) {
  std::string bytes;
  // Counted apart from the bytes, because a colour switch adds a byte but takes no room on screen.
  int columns = 0;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '{') {
      const std::string_view tail = line.substr(i);
      if (tail.starts_with("{{")) {
        bytes += '{';
        ++columns;
        i += 2;
        continue;
      }
      struct Tag {
        std::string_view text;
        bool* state;
        bool opens;
        uint8_t byte;
      };
      // The opening and closing tags of a pair emit the same byte, since the page format only has
      // toggles. The state flags are what tell the two apart.
      const Tag tags[] = {{"{em}", &em, true, kHelpToggleText},
                          {"{/em}", &em, false, kHelpToggleText},
                          {"{hl}", &hl, true, kHelpToggleBackground},
                          {"{/hl}", &hl, false, kHelpToggleBackground}};
      bool matched = false;
      for (const Tag& t : tags) {
        if (!tail.starts_with(t.text)) continue;
        matched = true;
        // A tag must change its state: {em} while em is true is already open, and {/em} while it
        // is false closes nothing. The state is set either way, so later tags are judged from what
        // this one asked for.
        if (*t.state == t.opens)
          error(line_no, std::string(t.text) + (t.opens ? " is already open" : " closes nothing"));
        *t.state = t.opens;
        bytes += static_cast<char>(t.byte);
        i += t.text.size();
        break;
      }
      if (matched) continue;
      // "{word}" that is not a tag is a typo, not text.
      size_t k = 1;
      while (k < tail.size() && (tail[k] == '/' || (tail[k] >= 'a' && tail[k] <= 'z'))) ++k;
      // "{bold}" is reported and skipped whole, while "{3}" or "{ x" does not fit the pattern and
      // falls through as ordinary text with a literal brace.
      if (k > 1 && k < tail.size() && tail[k] == '}') {
        error(line_no, "unknown markup " + std::string(tail.substr(0, k + 1)) + " (write {{ for a literal {)");
        i += k + 1;
        continue;
      }
    }
    const Utf8 u = decode_utf8(line, i);
    if (u.len == 0) {
      error(line_no, "the text is not valid UTF-8");
      // After a malformed sequence there is no sure start for the next character, so the rest of
      // the line is given up, along with its width check.
      return bytes;
    }
    i += u.len;
    if (u.cp == '\t') {
      bytes += '\t';
      // The count is a flat eight, not up to the next tab stop: "ab", a tab and "c" make 11
      // columns.
      columns += 8;  // the window's character output writes eight blanks
      continue;
    }
    // cp437_from_unicode would refuse "#" as well; testing it first gives a message that tells the
    // reason.
    if (u.cp == '#') {
      error(line_no, "\"#\" ends a page in the help text and cannot appear in it");
      continue;
    }
    const std::optional<uint8_t> b = cp437_from_unicode(u.cp);
    if (!b) {
      error(line_no, "character " + hex_cp(u.cp) + " has no code-page-437 code");
      continue;
    }
    bytes += static_cast<char>(*b);
    ++columns;
  }
  if (columns > kHelpPageMaxColumns)
    error(line_no, "line is " + std::to_string(columns) + " columns wide; at most " +
                       std::to_string(kHelpPageMaxColumns) + " fit the help window");
  return bytes;
}

ManualBuild Compiler::run(std::string_view source) {
  std::vector<PageSource> pages;
  int line_no = 0;
  size_t pos = 0;
  while (pos < source.size()) {
    size_t eol = source.find('\n', pos);
    // A last line without a line feed is handled like the others; pos then passes the end and
    // stops the loop.
    if (eol == std::string_view::npos) eol = source.size();
    std::string_view line = source.substr(pos, eol - pos);
    pos = eol + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(";;")) continue;
    if (line.starts_with("@@")) {
      PageSource p;
      if (parse_header(line_no, line, p.page)) pages.push_back(std::move(p));
      else pages.push_back(PageSource{});  // keeps its lines away from the page before
      continue;
    }
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    // Empty lines and ";;" comments may stand before the first header; other text there belongs to
    // no page.
    if (pages.empty()) {
      if (!line.empty()) error(line_no, "text before the first \"@@\" page header");
      continue;
    }
    pages.back().lines.emplace_back(line_no, std::string(line));
  }

  std::set<uint16_t> seen;
  for (PageSource& p : pages) {
    if (p.page.location == 0) continue;  // header already reported
    while (!p.lines.empty() && p.lines.back().second.empty()) p.lines.pop_back();
    const int at = p.page.source_line;
    // find_help_page returns the first matching record, so a second page for a location could
    // never be reached.
    if (!seen.insert(p.page.location).second)
      error(at, "location " + std::to_string(p.page.location) + " has a page already");
    if (p.lines.empty()) error(at, "page " + std::to_string(p.page.location) + " is empty");
    if (static_cast<int>(p.lines.size()) > kHelpPageMaxLines)
      error(at, "page " + std::to_string(p.page.location) + " has " + std::to_string(p.lines.size()) +
                    " lines; at most " + std::to_string(kHelpPageMaxLines) + " fit the help window");

    // Taken before any of the page's bytes are added. A first page holding just "Hi" takes 7 bytes
    // with its line end, "#" and the line end after that, so the second page begins at offset 7.
    p.page.offset = static_cast<uint32_t>(out_.text.size());
    bool em = false, hl = false;
    for (const auto& [n, text] : p.lines) {
      const std::string bytes = convert_line(n, text, em, hl);
      out_.text.insert(out_.text.end(), bytes.begin(), bytes.end());
      out_.text.push_back('\r');
      out_.text.push_back('\n');
    }
    if (em) error(at, "page " + std::to_string(p.page.location) + " leaves {em} open");
    if (hl) error(at, "page " + std::to_string(p.page.location) + " leaves {hl} open");
    // The line end after the mark belongs to no page: readers stop at "#", and the next offset is
    // taken behind it.
    out_.text.push_back(kHelpPageEnd);
    out_.text.push_back('\r');
    out_.text.push_back('\n');
    out_.pages.push_back(p.page);
  }

  // Pages with rejected headers are not counted, so a manual whose only header is bad gets this
  // error too.
  if (out_.pages.empty()) error(line_no, "the manual has no pages");
  if (out_.pages.size() > kHelpIndexRecords)
    error(line_no, std::to_string(out_.pages.size()) + " pages; the index holds " +
                       std::to_string(kHelpIndexRecords));

  // Fills all 100 records. Pages beyond the hundredth get none, but the error above has already
  // failed that build.
  for (size_t k = 0; k < kHelpIndexRecords; ++k) {
    if (k < out_.pages.size()) set_help_record(out_.index, k, out_.pages[k].location, out_.pages[k].offset);
    else set_help_record(out_.index, k, kHelpUnusedLocation, kHelpUnusedOffset);
  }
  // out_ is a member, so a plain return would copy the whole text and page list.
  return std::move(out_);
}

}  // namespace

// Printable ASCII maps to itself; the rest is found by searching the tables for the code point,
// whose position gives the byte. U+00E9 is entry 2 of kHigh, hence 82h.
std::optional<uint8_t> cp437_from_unicode(char32_t c) {
  if (c == '#') return std::nullopt;
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  if (c == 0x2302) return 0x7F;  // ⌂
  // The test for zero keeps U+0000 from matching the entries that stand for reserved bytes.
  for (size_t i = 0; i < kLow.size(); ++i)
    if (kLow[i] != 0 && kLow[i] == c) return static_cast<uint8_t>(i);
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

ManualBuild compile_manual(std::string_view source) { return Compiler().run(source); }

}  // namespace krf

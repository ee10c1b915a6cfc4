/*
 * Sizes a framed box from its title and lines, shows it, and waits for the kind of answer asked
 * for. Single-key answers are read through get_key or get_key_upper, typed ones through line_edit
 * on a private copy, and a notice only waits for time to pass. Every kind leaves through the same
 * hide and close at the end. The two helpers below fill in a spec and show it as an
 * acknowledgement.
 */
#include "ui/message_box.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/look.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/line_edit.hpp"
#include "ui/window.hpp"

namespace krf {

namespace {

constexpr int kMaxLines = int(sizeof(MessageBoxSpec::lines) / sizeof(MessageBoxSpec::lines[0]));
constexpr int kFieldMax = 99;

int line_count(const MessageBoxSpec& desc) {
  int n = 0;
  // Stops at the first non-digit, or once n passes the limit, so a long number cannot overflow.
  // Null or no leading digit gives 0 lines.
  for (const char* p = desc.count ? desc.count : ""; *p >= '0' && *p <= '9' && n <= kMaxLines; ++p)
    n = n * 10 + (*p - '0');
  return std::min(n, kMaxLines);
}

int text_length(const char* s) { return s ? int(std::strlen(s)) : 0; }

// Runs the line editor on a copy of the caller's text.  True unless Esc.
bool edit_copy(int width, const char* allowed, const char* buffer, char work[kFieldMax + 1]) {
  std::memset(work, 0, kFieldMax + 1);
  if (buffer) std::strncpy(work, buffer, kFieldMax);
  // line_edit reads five ending keys; Enter ends the edit anyway, so repeating it adds none.
  const KeyCode ends[5] = {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter};
  return line_edit(width, 1, ends, allowed ? allowed : "", work) != kKeyEsc;
}

}  // namespace

// Returns the key for box_ack and box_option, Y, N or Esc for box_yes_no, the character or Esc for
// box_char, 0 or Esc for box_string, and 0 for box_notice. Only box_string uses width.
KeyCode message_box(BoxKind kind, int row, int scheme, int width, char* buffer, const HelpList& help,
                    const MessageBoxSpec& desc) {
  ScopedUiState saved;
  // Set before any key is read, since F1 can open help from inside get_key.
  help_context_set(help.count, help.locations);
  cursor_hide();

  const int n = line_count(desc);
  char title[96];
  std::snprintf(title, sizeof title, "\x10 %s \x11", desc.title ? desc.title : "");
  const char* keys = desc.keys ? desc.keys : "";
  if (kind == box_string) width = std::clamp(width, 1, kFieldMax);

  // Height: the lines, and for an acknowledgement a blank line and the prompt.
  const int rows = n + (kind == box_ack ? 2 : 0);
  // A row outside 0-22, such as 25, centres the box: two lines with an acknowledgement make 4
  // rows, so top is 9 and bottom 14.
  const int top = row >= 0 && row <= 22 ? row : std::max((25 - rows) / 2 - 1, 0);
  const int bottom = std::min(top + rows + 1, 24);

  // Width: the widest of title and lines (the last with its answer).
  int w = text_length(title);
  for (int i = 0; i < n; ++i) {
    int length = text_length(desc.lines[i]);
    if (i == n - 1) {
      // The prompt " (Y/N)? " takes 8 cells, plus one for the cursor.
      if (kind == box_yes_no) length += 9;
      if (kind == box_char) length += 3;
      if (kind == box_string) length += width;
    }
    w = std::max(w, length);
  }
  // The acknowledgement prompt is 31 characters long; 32 leaves a cell for the cursor.
  if (kind == box_ack) w = std::max(w, 32);
  if ((kind == box_option || kind == box_notice) && n > 0 && text_length(desc.lines[n - 1]) == w) ++w;
  // A widest text of 40 gives w = 43, left 17 and right 60: 42 cells inside the frame, for the
  // leading space, the text and one spare.
  w = std::min(w + 3, 80);
  const int left = std::max((80 - w) / 2 - 1, 0);
  const int right = std::min(left + w, 79);

  const uint8_t background = scheme == 2 ? ui_look.alternate_background : ui_look.secondary_background;
  Window box;
  window_open(box, top, left, bottom, right, open_plain, frame_double, make_attr(background, ui_look.border_text_color),
              make_attr(background, ui_look.main_text_color));
  window_set_title(box, title);
  for (int i = 0; i < n; ++i) {
    // Newlines go before lines, not after, so the cursor stays behind the last line, where the
    // prompt or field follows.
    if (i) window_write(box, "\n");
    window_write(box, " ");
    if (desc.lines[i]) window_write(box, desc.lines[i]);
  }
  cursor_underline();
  cursor_show();

  KeyCode result = 0;
  switch (kind) {
    case box_ack:
      window_write(box, "\n\n Press any key to continue ... ");
      window_show(box);
      result = get_key();
      break;
    case box_yes_no:
      window_write(box, " (Y/N)? ");
      window_show(box);
      for (;;) {
        const KeyCode k = get_key_upper();
        if (k == 'Y' || k == 'N' || k == kKeyEsc) {
          result = k;
          break;
        }
        beep();
      }
      break;
    case box_option:
      window_show(box);
      for (;;) {
        const KeyCode k = get_key_upper();
        // The range test keeps strchr from matching its terminator or a truncated code. Letters
        // arrive in upper case, so keys must list capitals. An empty list accepts whatever key
        // comes.
        if ((k > 0 && k < 256 && std::strchr(keys, char(k))) || k == kKeyEsc || !*keys) {
          result = k;
          break;
        }
        beep();
      }
      break;
    case box_char: {
      // Shown before editing, because line_edit works at the current window's cursor.
      window_show(box);
      char work[kFieldMax + 1];
      if (!edit_copy(1, keys, buffer, work)) {
        result = kKeyEsc;
      } else {
        // An empty field accepted with Enter gives 0. The uint8_t cast keeps characters above 127
        // from being sign-extended into other key codes.
        result = KeyCode(uint8_t(work[0]));
        if (buffer) {
          buffer[0] = work[0];
          buffer[1] = 0;
        }
      }
      break;
    }
    case box_string: {
      window_show(box);
      char work[kFieldMax + 1];
      if (!edit_copy(width, keys, buffer, work)) {
        result = kKeyEsc;
      } else {
        // buffer must hold the larger of width and its initial text length, plus the zero.
        if (buffer) std::strcpy(buffer, work);
        result = 0;
      }
      break;
    }
    case box_notice:
      cursor_hide();
      window_show(box);
      // Lasts up to 50 short delays. A waiting key makes the remaining rounds pass at once and is
      // left for the next reader.
      for (int i = 0; i < 50; ++i)
        if (!key_available()) delay_ticks(1);
      result = 0;
      break;
  }
  window_hide(box);
  window_close(box);
  return result;
}

void out_of_memory_box() {
  static const MessageBoxSpec desc{
      "Out of Memory", "", "2", {"Could not allocate enough memory to", "perform the action you requested."}};
  static const HelpList help{1, {1000}};
  beep();
  message_box(box_ack, 25, 1, 0, nullptr, help, desc);
}

void report_box(const char* title, const HelpList& help, const char* const* lines, int count) {
  static const char* const kCounts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                        "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};
  // Keeps the index within the 21 entries of kCounts; lines beyond the twentieth are not shown.
  count = count < 0 ? 0 : count > 20 ? 20 : count;
  beep();
  MessageBoxSpec desc{title, "", kCounts[count], {}};
  // Only pointers are copied, so the caller's strings must last until the box closes.
  for (int i = 0; i < count; ++i) desc.lines[i] = lines[i];
  message_box(box_ack, 25, 1, 0, nullptr, help, desc);
}

}  // namespace krf

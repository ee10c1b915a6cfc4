/*
 * Draws the two-level menu, runs its key loop and gives back the code of the chosen command.
 * build_menu_tree turns the constant table of labels and help texts into menu_tree. run_menu
 * decodes the code it is given into a bar and an item, keeps both in a MenuScreen and packs them
 * the same way on return, so a returned code can be passed in again to restore the highlight. Keys
 * change bar and item first, and the drawing methods then repaint from them.
 */
#include "shell/menu.hpp"

#include <cstdio>
#include <cstring>

#include "common/version.hpp"
#include "config/config_record.hpp"
#include "ui/key_input.hpp"
#include "ui/keys.hpp"
#include "ui/window.hpp"

namespace krf {

// Has to be filled by build_menu_tree before command_loop passes it to run_menu.
MenuTree menu_tree;

namespace {

constexpr char kProductName[] = "Krypsafe";
char menu_title[40];

// A bar's place in the table and an item's place in its bar make up the code that run_command
// switches on: WipePass, seventh item of the fifth bar, is 507. Inserting or reordering entries
// therefore renumbers commands.
struct BarSpec {
  const char* label;
  const char* help;
  uint16_t width;
  struct Item {
    const char* label;
    const char* help;
  } items[kMenuMaxItems];
};

// The commands, bar by bar.  Labels carry their padding to the menu's width.
constexpr BarSpec kBars[] = {
    {"Manual  ", "On-Line manual.  Use F1 in specific areas for more information.", 8,
     {{"Qk Start", "Quick start information to get you quickly started using Krypsafe."},
      {"Whatisit", "What is Krypsafe?  An overview of what it can do for you."},
      {"Info E/D", "Information on encryption/decryption covering the basic theory and its uses."},
      {"MiscInfo", "All the information that didn't fit in the above areas had to go somewhere."}}},
    {"Encrypt ", "Encrypt a file to make it unreadable except to those with decryption key.", 10,
     {{"SelectMenu", "Select the file to encrypt from a directory listing using a color bar."},
      {"Type Name ", "Type the file's name.  No need for a directory, you know the file's name."},
      {"Clear Key ", "Clear your default encryption/decryption key from the menu screens."}}},
    {"Decrypt ", "Decrypt a file, convert into a readable format -- must have decrypt key.", 10,
     {{"SelectMenu", "Select the file to decrypt from a directory listing using a color bar."},
      {"Type Name ", "Type the file's name.  No need for a directory, you know the file's name."},
      {"Clear Key ", "Clear your default encryption/decryption key from the menu screens."}}},
    {"FileStat", "Mean, median, and other statistical analysis of the selected file.", 10,
     {{"SelectMenu", "Select the file to analyze from a directory listing using a color bar."},
      {"Type Name ", "Type the file's name.  No need for a directory, you know the file's name."}}},
    {"Install ", "Install/Alter the default configuration of Krypsafe.", 8,
     {{"Retain  ", "Retain changes, save them to disk, and use these new defaults immediately."},
      {"Colors  ", "Install the colors for use throughout Krypsafe."},
      {"Sound   ", "Enable/disable sound (beeps)."},
      {"Paths   ", "Set the default path for the context sensitive help and on-line manual."},
      {"DirSort ", "Directory sorting installation to install the sort field and direction."},
      {"AutoWipe", "Should Krypsafe automatically securely erase your file after enc/dec?"},
      {"WipePass", "Default number of disk passes for securely erasing your file after enc/dec."},
      {"Load&Use", "Load and use the defaults in the local configuration file (KRF.CNF)."}}},
    {"Quit    ", "Quit and exit to DOS.", 8, {{"Exit-DOS", "Exit Krypsafe and return to DOS."}}},
};

// Reads config at each call, so a menu is drawn in whatever colors config holds at that moment.
uint8_t frame_attr() { return make_attr(config.alternate_background, config.border_text_color); }
uint8_t text_attr() { return make_attr(config.alternate_background, config.main_text_color); }
uint8_t bar_highlight() { return make_attr(config.secondary_background, config.main_text_color); }

// The menu's three windows and where it stands.
struct MenuScreen {
  const MenuTree& tree;
  Window bar_window;
  Window drop;
  Window description;
  int bar_left = 0;
  int bar = 0;
  int item = -1;  // -1: no drop-down open

  explicit MenuScreen(const MenuTree& t) : tree(t) {}

  void draw_bar() {
    window_select(&bar_window);
    window_set_cursor(bar_window, 0, 4);
    for (int i = 0; i < tree.bar_count; ++i) {
      if (i == bar) {
        screen_printf_attr(bar_highlight(), "%s", tree.bar_label[i]);
        screen_write(" ");
      } else {
        screen_printf("%s ", tree.bar_label[i]);
      }
    }
  }

  // Needs an open drop-down. Repaints every row, so the old highlight goes when the new one is
  // drawn.
  void draw_items() {
    window_select(&drop);
    for (int j = 0; j < tree.item_count[bar]; ++j) {
      window_set_cursor(drop, j, 0);
      if (j == item) {
        screen_write(" ");
        screen_printf_attr(bar_highlight(), "%s", tree.item_label[bar][j]);
      } else {
        screen_printf(" %s", tree.item_label[bar][j]);
      }
    }
  }

  // Set bar and item first: bar fixes the position, item the highlight. Bars are 9 columns apart,
  // an 8-character label and a space, so with bar_left at 8 the Encrypt list spans columns 20 to
  // 33, and its 3 items make it rows 2 to 6.
  void open_drop() {
    const int left = bar_left + 3 + 9 * bar;
    const int right = bar_left + 6 + 9 * bar + tree.item_width[bar];
    window_open(drop, 2, left, tree.item_count[bar] + 3, right, open_plain, frame_tee_top, frame_attr(),
                text_attr());
    window_show(drop);
    draw_items();
  }

  // Leaves item as it is: Enter relies on that for the return value, while Esc and Home set it to
  // -1 themselves.
  void close_drop() {
    window_hide(drop);
    window_close(drop);
  }

  void print_description() {
    window_select(&description);
    window_set_cursor(description, 0, 0);
    screen_printf("\n %s", item < 0 ? tree.bar_help[bar] : tree.item_help[bar][item]);
  }
};

}  // namespace

void build_menu_tree() {
  std::snprintf(menu_title, sizeof menu_title, "\x10 %s v%s \x11", kProductName, kKrypsafeVersion);
  MenuTree t;
  t.title = menu_title;
  // Has to be the first letter of a bar label, here Quit; otherwise Esc on the bar would only
  // beep.
  t.escape_letter = 'Q';
  t.bar_item_width = 8;
  t.bar_count = sizeof kBars / sizeof kBars[0];
  for (int b = 0; b < t.bar_count; ++b) {
    const BarSpec& desc = kBars[b];
    t.bar_label[b] = desc.label;
    t.bar_help[b] = desc.help;
    t.item_width[b] = desc.width;
    int n = 0;
    // Items left out of a bar's initializer have a null label, which ends the count; a full bar
    // stops at kMenuMaxItems.
    while (n < kMenuMaxItems && desc.items[n].label) {
      t.item_label[b][n] = desc.items[n].label;
      t.item_help[b][n] = desc.items[n].help;
      ++n;
    }
    t.item_count[b] = uint16_t(n);
  }
  menu_tree = t;
}

uint16_t run_menu(uint16_t code, const MenuTree& tree) {
  ScopedUiState saved_ui;
  help_context_set(2, kHelpMenu);
  cursor_hide();
  mouse_set_sensitivity(1, tree.bar_item_width + 1);

  MenuScreen m(tree);
  // At least 1, so that the wrap-around modulo cannot divide by zero and the upper clamp cannot
  // make bar -1.
  const int bar_count = tree.bar_count > 0 ? tree.bar_count : 1;
  // Code 203 gives item 2 and bar 1, both counted from 0; code 100 gives item -1, the bar with
  // nothing open.
  m.item = code % 100 - 1;
  m.bar = (code - code % 100 + 2) / 100 - 1;
  // A code from outside the tree falls back to the nearest item that exists.
  if (m.bar < 0) m.bar = 0;
  if (m.bar >= bar_count) m.bar = bar_count - 1;
  // Comes after bar is clamped, since the limit depends on it: 999 ends as bar 5, item 0, the same
  // as 601.
  if (m.item >= tree.item_count[m.bar]) m.item = tree.item_count[m.bar] - 1;

  int width = 10 * tree.bar_count + 3;
  if (width > 80) width = 80;
  m.bar_left = (80 - width) / 2;
  window_open(m.bar_window, 0, m.bar_left, 2, m.bar_left + width - 1, open_plain, frame_double, frame_attr(),
              text_attr());
  window_set_title(m.bar_window, tree.title);
  window_show(m.bar_window);
  m.draw_bar();
  if (m.item >= 0) m.open_drop();
  window_open(m.description, 22, 0, 24, 79, open_plain, frame_double, frame_attr(), text_attr());
  window_set_title(m.description, "\x10 Help for selected menu item \x11");
  window_show(m.description);
  m.print_description();

  bool done = false;
  while (!done) {
    KeyCode key = get_key_upper();
    // Esc on the bar acts as the letter Q, so it opens the Quit drop-down rather than leaving;
    // Exit-DOS must still be chosen there.
    if (key == kKeyEsc && m.item < 0) key = KeyCode(uint8_t(tree.escape_letter));

    // First letters: on the bar they open a drop-down, in a drop-down they choose.
    if (key > ' ' && key < 0x100) {
      if (m.item < 0) {
        for (int i = 0; i < tree.bar_count; ++i) {
          if (uint8_t(tree.bar_label[i][0]) == key) {
            m.bar = i;
            // The Down case then opens the drop-down at its first item.
            key = kKeyDown;
          }
        }
      } else {
        for (int j = 0; j < tree.item_count[m.bar]; ++j) {
          if (uint8_t(tree.item_label[m.bar][j][0]) == key) {
            m.item = j;
            done = true;
            key = kKeyEnter;
          }
        }
      }
    }
    if (key == ' ') key = m.item < 0 ? kKeyRight : kKeyDown;

    switch (key) {
      case kKeyUp:
        if (m.item < 0) {
          beep();
        } else {
          m.item = m.item == 0 ? tree.item_count[m.bar] - 1 : m.item - 1;
          m.draw_items();
        }
        break;
      case kKeyDown:
        if (m.item < 0) {
          m.item = 0;
          m.open_drop();
        } else {
          m.item = (m.item + 1) % tree.item_count[m.bar];
          m.draw_items();
        }
        break;
      case kKeyLeft:
        // Only bar moves here; an open drop-down is replaced after the switch.
        m.bar = m.bar == 0 ? bar_count - 1 : m.bar - 1;
        break;
      case kKeyRight:
        m.bar = (m.bar + 1) % bar_count;
        break;
      case kKeyEnter:
        if (m.item < 0) {
          m.item = 0;
          m.open_drop();
        } else {
          done = true;
          m.close_drop();
        }
        break;
      case kKeyEsc:  // only with a drop-down open: on the bar it became the escape letter
        m.close_drop();
        m.item = -1;
        break;
      case kKeyHome:
        if (m.item >= 0) {
          m.close_drop();
          m.item = -1;
        }
        m.bar = 0;
        break;
      default:
        beep();
        break;
    }
    m.draw_bar();
    // close_drop works on the window alone, so it still closes the old list although bar has
    // already moved. The new list starts at its first item.
    if ((key == kKeyLeft || key == kKeyRight) && m.item >= 0) {
      m.close_drop();
      m.item = 0;
      m.open_drop();
    }
    m.print_description();
  }

  // The drop-down is already closed, as the loop ends only by way of the Enter case.
  window_hide(m.description);
  window_close(m.description);
  window_hide(m.bar_window);
  window_close(m.bar_window);
  // Reverses the decoding at the top: bar 1 and item 1 give 202. An item is chosen by now, so a
  // bare bar code such as 200 is not returned.
  return uint16_t(100 * (m.bar + 1) + (m.item + 1));
}

}  // namespace krf

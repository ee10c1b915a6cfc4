// The main menu: a bar of items along the top of the screen, each with a
// drop-down list of commands, and a one-line description box at the bottom.
// A command is named by its code, 100 x bar item + drop-down item (both from
// 1); a code ending in 00 names a bar item with its drop-down closed.
#pragma once
#include <cstdint>

namespace krf {

inline constexpr int kMenuMaxBar = 8;
inline constexpr int kMenuMaxItems = 12;

struct MenuTree {
  const char* title = nullptr;
  char escape_letter = 'Q';  // what Esc stands for on the bar
  uint16_t bar_item_width = 8;
  uint16_t item_width[kMenuMaxBar] = {};
  uint16_t bar_count = 0;
  uint16_t item_count[kMenuMaxBar] = {};
  const char* bar_label[kMenuMaxItems] = {};
  const char* item_label[kMenuMaxBar][kMenuMaxItems] = {};
  const char* bar_help[kMenuMaxItems] = {};
  const char* item_help[kMenuMaxBar][kMenuMaxItems] = {};
};

// The program's menu, filled by build_menu_tree.
extern MenuTree menu_tree;

// Fills menu_tree with the program's commands.
void build_menu_tree();

// Shows the menu with `code` highlighted (its drop-down open unless the code
// ends in 00) and lets the user choose; returns the chosen command's code.
uint16_t run_menu(uint16_t code, const MenuTree& tree);

// Help locations of the menu.
inline constexpr uint16_t kHelpMenu[] = {20, 21};

}  // namespace krf

#include "help/viewer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/posix_file.hpp"
#include "help/help_index.hpp"
#include "ui/key_input.hpp"
#include "platform/dos_drives.hpp"
#include "ui/keys.hpp"
#include "ui/look.hpp"
#include "ui/services.hpp"

namespace krf {

namespace {

// The installed help files' directory, as a path from the program's own
// directory (bin/../share/krf), or an absolute path; the build sets it from
// the install layout.
#ifndef KRF_HELP_SHARE_FROM_BIN
#define KRF_HELP_SHARE_FROM_BIN "../share/krf"
#endif

// Where the last load found the files: empty for the configured or current
// directory (through the drive layer), else the host directory they were
// found in outside it: beside the program, or the share directory of the
// prefix the program is installed in.
std::string help_host_dir;

std::string& program_dir_storage() {
  static std::string dir = [] {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string(".");
    return host_parent(std::string_view(buf, size_t(n)));
  }();
  return dir;
}

// The help/manual directory the last load was given.
std::string configured_path;

// The help text in memory, when use_help_text_in_memory gave one.
bool text_in_memory = false;
std::span<const uint8_t> memory_text;

std::string_view configured_help_path() { return configured_path; }

bool is_regular_file(const std::string& host_path) {
  struct stat st {};
  return stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The host path of one of the two help files, by the rule of the last load;
// empty when it cannot be found.
std::string help_host_path(const char* name) {
  if (!help_host_dir.empty()) return host_join(help_host_dir, name);
  std::string host;
  if (dos_resolve(help_file_path(configured_help_path(), name), host) != DosErr::ok) return {};
  return is_regular_file(host) ? host : std::string();
}

// The installed share directory, found from where the running program is,
// so that a moved prefix and a package both work.
std::string help_share_dir() {
  const std::string rel = KRF_HELP_SHARE_FROM_BIN;
  if (!rel.empty() && rel[0] == '/') return rel;
  return host_join(help_program_dir(), rel);
}

struct HelpActive {
  bool was = help_active();
  HelpActive() { set_help_active(true); }
  ~HelpActive() { set_help_active(was); }
};

}  // namespace

const std::string& help_program_dir() { return program_dir_storage(); }
void set_help_program_dir(const std::string& host_dir) { program_dir_storage() = host_dir; }

void use_help_text_in_memory(std::span<const uint8_t> text) {
  text_in_memory = true;
  memory_text = text;
}

void load_help_files(const char* help_path) {
  text_in_memory = false;
  memory_text = {};
  configured_path = help_path ? std::string(help_path, strnlen(help_path, kHelpPathMax)) : std::string();
  help_host_dir.clear();
  std::string host = help_host_path(kHelpIndexName);
  // With no help path configured: beside the program (the build tree), then
  // the installed share directory.
  if (host.empty() && configured_help_path().empty()) {
    for (const std::string& dir : {help_program_dir(), help_share_dir()}) {
      if (is_regular_file(host_join(dir, kHelpIndexName))) {
        help_host_dir = dir;
        host = help_host_path(kHelpIndexName);
        break;
      }
    }
  }
  if (host.empty()) {
    help_state.index = HelpIndex{};
    return;
  }
  load_help_index(host.c_str());
}

void show_help_page(uint16_t location, Window& window) {
  const uint8_t alternate = ui_look.alternate_background, secondary_bg = ui_look.secondary_background;
  const uint8_t main_text = ui_look.main_text_color, secondary_text = ui_look.secondary_text_color;
  const std::optional<uint32_t> offset = find_help_page(help_state.index, location);
  if (!offset) {
    window_write_attr(window, make_attr(alternate, main_text), help_not_found_text(configured_help_path()));
    return;
  }
  HelpPage page;
  if (text_in_memory) {
    page = read_help_page(memory_text, *offset);
  } else {
    const std::string text_path = help_host_path(kHelpTextName);
    std::FILE* f = text_path.empty() ? nullptr : std::fopen(text_path.c_str(), "rb");
    if (!f) {
      window_write_attr(window, make_attr(alternate, main_text), help_open_error_text(configured_help_path()));
      return;
    }
    page = read_help_page(f, *offset);
    std::fclose(f);
  }

  bool text_switched = false, background_switched = false;
  for (const HelpOp& op : page.ops) {
    const uint8_t attr = make_attr(background_switched ? secondary_bg : alternate,
                                   text_switched ? secondary_text : main_text);
    switch (op.kind) {
      case HelpOpKind::show: window_write_attr(window, attr, op.bytes); break;
      case HelpOpKind::new_line: window_write_attr(window, attr, "\n"); break;
      case HelpOpKind::toggle_text: text_switched = !text_switched; break;
      case HelpOpKind::toggle_background: background_switched = !background_switched; break;
    }
  }
  if (page.cut) window_write_attr(window, make_attr(alternate, main_text), help_page_cut_text());
}

void show_help() {
  HelpActive active;
  ScopedUiState saved_ui;
  cursor_hide();
  const HelpContext context = ui_state.help;
  const int count = std::min<int>(context.count, kHelpSlots);
  const uint8_t status_attr = attr_secondary_text();

  Window w;
  window_open(w, 0, 0, 24, 79, open_plain, frame_double, attr_window_frame(), attr_secondary_text());
  window_set_title(w, "\x10 Help/Manual -- Use Home, End, PgUp, and PgDn to move around \x11");

  if (count == 0) {
    window_write(w, "\n\n\n\n     Sorry no help/manual has been defined for this location.");
    window_write(w, "\n     Please make note of what needs to be provided here and notify us.");
    window_set_cursor(w, 22, 2);
    window_printf(w, "Free system memory %dk.  Location %d page 1 of 1.  Press any key.", free_memory_kb(),
                  int(context.locations[0]));
    window_show(w);
    cursor_show();
    get_key();
  } else {
    bool shown = false;
    int p = 0;
    while (p < count) {
      window_set_cursor(w, 0, 0);
      show_help_page(context.locations[p], w);
      window_set_cursor(w, 22, 2);
      window_printf_attr(w, status_attr, "Free system memory %dK.  Location %d page %d of %d.  Press any key.",
                         free_memory_kb(), int(context.locations[p]), p + 1, count);
      if (!shown) {
        window_show(w);
        shown = true;
      }
      window_select(&w);
      window_refresh();
      cursor_underline();
      cursor_show();
      const KeyCode key = get_key();
      cursor_hide();
      if (key == kKeyEsc) break;
      switch (key) {
        case kKeyHome: p = 0; break;
        case kKeyPgUp: p = std::max(p - 1, 0); break;
        case kKeyEnd: p = count - 1; break;
        case kKeyPgDn: p = std::min(p + 1, count - 1); break;
        default: ++p; break;
      }
      if (p < count) window_write(w, std::string(24, '\n'));
    }
  }
  cursor_hide();
  window_hide(w);
  window_close(w);
}

}  // namespace krf

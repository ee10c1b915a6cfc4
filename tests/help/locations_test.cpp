// Every help location krf's own screens set has a page in the help files the
// build installs beside the program.  (That each page fits the viewer is
// checked with the help files themselves.)
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "config/config_file.hpp"
#include "help/help_index.hpp"
#include "help/viewer.hpp"
#include "platform/dos_drives.hpp"
#include "shell/dispatch.hpp"
#include "shell/menu.hpp"

namespace krf {
namespace {

TEST(HelpLocations, EveryLocationTheShellUsesHasAPage) {
  dos_reset("C=/", "/");  // no index in the current directory
  config.help_path[0] = '\0';
  set_help_program_dir(std::string(KRF_BINARY_DIR) + "/shell");
  load_help_files(config.help_path);
  std::vector<uint16_t> used{kHelpTitle, kHelpConfigLoad, kHelpConfigSave};
  auto add = [&](const auto& list) { used.insert(used.end(), std::begin(list), std::end(list)); };
  add(kHelpMenu);
  add(kHelpQuickStart);
  add(kHelpWhatIsIt);
  add(kHelpInfoEd);
  add(kHelpMiscInfo);
  for (uint16_t location : used) EXPECT_TRUE(find_help_page(help_state.index, location)) << location;
}

}  // namespace
}  // namespace krf

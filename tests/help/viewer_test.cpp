#include "help/viewer.hpp"

#include <cstring>

#include "tests/support/krf_fixture.hpp"

namespace krf {
namespace {

// A small pair of help files in C:\HELP.
class ViewerTest : public KrfScreenTest {
 protected:
  void SetUp() override {
    KrfScreenTest::SetUp();
    std::filesystem::create_directory(host("HELP"));
    write_help("HELP", {{500, "Page one\r\nsecond line"},
                        {501, "Page two \x1Ehi\x1E plain \x1F" "bg\x1F"},
                        {502, "Page three"},
                        {600, "First copy"},
                        {600, "Second copy"}});
    std::strcpy(config.help_path, "C:\\HELP");
    load_help_files(config.help_path);
  }

  struct Page {
    uint16_t location;
    std::string text;
  };
  void write_help(const std::string& dir, const std::vector<Page>& pages) {
    std::string text;
    HelpIndex index;
    for (size_t k = 0; k < pages.size(); ++k) {
      set_help_record(index, k, pages[k].location, uint32_t(text.size()));
      text += pages[k].text + "#";
    }
    write_file(dir + "/KRF_HM.TXT", text);
    write_file(dir + "/KRF_HM.INX", std::string(index.bytes.begin(), index.bytes.end()));
  }

  void view(std::initializer_list<uint16_t> locations) {
    const std::vector<uint16_t> list(locations);
    help_context_set(uint16_t(list.size()), list.data());
    show_help();
    EXPECT_TRUE(term.script_empty());
  }

  // The status line of snapshot n, from "Location" on.
  static std::string status(size_t n) {
    const std::string line = shot_text(n, 23, 3, 76);
    const size_t at = line.find("Location");
    return at == std::string::npos ? line : line.substr(at, line.find_last_not_of(' ') + 1 - at);
  }
  static std::string page_line(size_t n, int line) {
    std::string s = shot_text(n, 1 + line, 1, 78);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST_F(ViewerTest, ThreeLocationsPageByPageThenBack) {
  const auto before = cells();
  ui_state.help = HelpContext{};
  look();
  keys({'a'});
  look();
  keys({kKeyF1});  // an ordinary key inside the viewer
  look();
  keys({'a'});
  view({500, 501, 502});
  ASSERT_EQ(shots().size(), 3u);
  EXPECT_EQ(shot_text(0, 0, 0, 80),
            "╔════════► Help/Manual -- Use Home, End, PgUp, and PgDn to move around ◄═══════╗");
  EXPECT_EQ(page_line(0, 0), "Page one");
  EXPECT_EQ(page_line(0, 1), "second line");
  EXPECT_EQ(status(0), "Location 500 page 1 of 3.  Press any key.");
  EXPECT_EQ(shot_text(0, 23, 3, 19), "Free system memory ");
  EXPECT_EQ(page_line(1, 0), "Page two hi plain bg");
  EXPECT_EQ(status(1), "Location 501 page 2 of 3.  Press any key.");
  EXPECT_EQ(page_line(2, 0), "Page three");
  EXPECT_EQ(page_line(2, 1), "");  // the page before is gone
  EXPECT_EQ(status(2), "Location 502 page 3 of 3.  Press any key.");
  EXPECT_EQ(cells(), before);
  EXPECT_FALSE(help_active());
}

TEST_F(ViewerTest, PagesFromMemoryAreThePagesOfTheFile) {
  const std::string text = read_file("HELP/KRF_HM.TXT");
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 1) {
      use_help_text_in_memory(bytes);
      std::filesystem::remove(host("HELP/KRF_HM.TXT"));  // not read from now on
    }
    if (pass == 2) load_help_files(config.help_path);  // back to the (now missing) file
    look();
    keys({kKeyPgDn});
    look();
    keys({kKeyEsc});
    view({500, 501});
  }
  ASSERT_EQ(shots().size(), 6u);
  EXPECT_EQ(page_line(0, 0), "Page one");
  EXPECT_EQ(page_line(1, 0), "Page two hi plain bg");
  // The page area, characters and colours, the same from memory as from
  // the file (the status line below names the free memory, which may move).
  for (size_t n : {size_t(0), size_t(1)})
    EXPECT_TRUE(std::equal(shots()[n].cells.begin(), shots()[n].cells.begin() + 23 * kScreenColumns,
                           shots()[n + 2].cells.begin()))
        << shot_dump(n) << shot_dump(n + 2);
  EXPECT_NE(page_line(4, 0), "Page one");  // the file is gone and memory was let go
}

TEST_F(ViewerTest, EndPgDnHomePgUpEsc) {
  for (KeyCode k : {kKeyEnd, kKeyPgDn, kKeyHome, kKeyPgUp}) {
    keys({k});
    look();
  }
  keys({kKeyEsc});
  view({500, 501, 502});
  ASSERT_EQ(shots().size(), 4u);
  EXPECT_EQ(status(0), "Location 502 page 3 of 3.  Press any key.");  // End
  EXPECT_EQ(status(1), "Location 502 page 3 of 3.  Press any key.");  // PgDn on the last page
  EXPECT_EQ(status(2), "Location 500 page 1 of 3.  Press any key.");  // Home
  EXPECT_EQ(status(3), "Location 500 page 1 of 3.  Press any key.");  // PgUp on the first
  EXPECT_EQ(page_line(3, 0), "Page one");
}

TEST_F(ViewerTest, ColourSwitchesLastToTheEndOfThePage) {
  const uint8_t main = make_attr(config.alternate_background, config.main_text_color);
  const uint8_t second_text = make_attr(config.alternate_background, config.secondary_text_color);
  const uint8_t second_bg = make_attr(config.secondary_background, config.main_text_color);
  keys({kKeyPgDn});
  look();
  keys({kKeyPgDn});
  look();
  keys({kKeyEsc});
  view({500, 501, 600});
  // "Page two hi plain bg" from column 1.
  EXPECT_EQ(shot_attr(0, 1, 1), main);
  EXPECT_EQ(shot_attr(0, 1, 10), second_text);  // h
  EXPECT_EQ(shot_attr(0, 1, 13), main);         // plain
  EXPECT_EQ(shot_attr(0, 1, 19), second_bg);    // b
  // The next page starts in the main colours again; a location listed twice
  // uses its first record.
  EXPECT_EQ(page_line(1, 0), "First copy");
  EXPECT_EQ(shot_attr(1, 1, 1), main);
  // The status line is secondary text on the window background.
  EXPECT_EQ(shot_attr(1, 23, 3), second_text);
}

// A page longer than the bound (some 1,700 short lines) is shown up to the cut,
// and its last lines say that the rest is not shown; the status line stays.
TEST_F(ViewerTest, APageLongerThanTheBoundIsCutWithAMark) {
  std::string page;
  for (int i = 0; page.size() <= kHelpPageMaxBytes; ++i) page += "line " + std::to_string(i) + "\r\n";
  write_help("HELP", {{700, page}});
  load_help_files(config.help_path);
  look();
  keys({kKeyEsc});
  view({700});
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(page_line(0, 21), "   ... This page is longer than 16384 bytes: the rest is not shown.");
  EXPECT_EQ(page_line(0, 20), "");
  EXPECT_EQ(page_line(0, 19).rfind("line", 0), 0u) << page_line(0, 19);  // the last one read, perhaps cut short
  EXPECT_EQ(status(0), "Location 700 page 1 of 1.  Press any key.");
}

TEST_F(ViewerTest, MissingFilesAndAnEmptyContext) {
  look();
  keys({'a'});
  view({777});  // not in the index
  EXPECT_EQ(page_line(0, 4), "   No help available for this help/manual location.");
  EXPECT_EQ(page_line(0, 5), "   Please ensure KRF_HM.TXT and KRF_HM.INX are in default directory.");
  EXPECT_EQ(page_line(0, 7), "   Installed path: C:\\HELP");

  std::filesystem::remove(host("HELP/KRF_HM.TXT"));
  shots().clear();
  look();
  keys({'a'});
  view({500});
  EXPECT_EQ(page_line(0, 4), "   Error opening KRF_HM.TXT!  Both KRF_HM.TXT AND KRF_HM.INX must");
  EXPECT_EQ(page_line(0, 5), "   be available in the installed path before it can be accessed!");
  EXPECT_EQ(page_line(0, 7), "   Installed path: C:\\HELP");

  std::strcpy(config.help_path, "C:\\NONE");
  load_help_files(config.help_path);
  shots().clear();
  look();
  keys({'a'});
  view({500});
  EXPECT_EQ(page_line(0, 4), "   No help available for this help/manual location.");

  shots().clear();
  look();
  keys({'a'});
  view({});
  EXPECT_EQ(page_line(0, 4), "     Sorry no help/manual has been defined for this location.");
  EXPECT_EQ(page_line(0, 5), "     Please make note of what needs to be provided here and notify us.");
  EXPECT_EQ(status(0), "Location 0 page 1 of 1.  Press any key.");
  EXPECT_NE(shot_text(0, 23, 3, 60).find("k.  Location 0"), std::string::npos);
}

// With no help path: the current directory's files when the index is there,
// otherwise the copies beside the program.
TEST_F(ViewerTest, WithoutAHelpPath) {
  config.help_path[0] = '\0';
  set_help_program_dir(host("HELP"));
  load_help_files(config.help_path);
  look();
  keys({'a'});
  view({502});
  EXPECT_EQ(page_line(0, 0), "Page three");

  write_help(".", {{502, "From the current directory"}});
  load_help_files(config.help_path);
  shots().clear();
  look();
  keys({'a'});
  view({502});
  EXPECT_EQ(page_line(0, 0), "From the current directory");
  set_help_program_dir("/nonexistent");
}

}  // namespace
}  // namespace krf

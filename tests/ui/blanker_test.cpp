#include <cstring>
#include <string>

#include "config/operation_state.hpp"
#include "ui/key_input.hpp"
#include "platform/term_headless.hpp"
#include "tests/support/dialog_fixture.hpp"

namespace krf {
namespace {

// Remembers whether a frame with the blanker's box was shown, and whether
// the rest of that frame was dark.
class SpyTerminal : public HeadlessBackend {
 public:
  bool saw_box = false;
  bool rest_dark = true;
  void present(const ScreenImage& image) override {
    HeadlessBackend::present(image);
    int box_cells = 0;
    bool has_press = false;
    for (int r = 0; r < kScreenRows; ++r) {
      if (frame_row(r).find("Press") != std::string::npos) has_press = true;
    }
    if (!has_press) return;
    saw_box = true;
    for (int i = 0; i < kScreenCells; ++i) {
      const uint16_t cell = image.cells[i];
      if ((cell & 0xFF) != ' ') ++box_cells;
    }
    // The 5x9 box: its frame and its three words, nothing else.
    if (box_cells > 5 * 9) rest_dark = false;
  }
};

class BlankerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    term_set_backend(&spy);
    std::strcpy(operation_state.key, "secret key");
    fill_background();
  }
  SpyTerminal spy;
};

TEST_F(BlankerTest, FiveMinutesBlankTheScreenEmptyTheKeyAndSwallowTheWakingKey) {
  for (KeyCode waking : {KeyCode('x'), kKeyF1}) {
    SCOPED_TRACE(waking);
    std::strcpy(operation_state.key, "secret key");
    spy.saw_box = false;
    const auto before = cells();
    spy.queue_pause_ticks(kBlankerTicks);  // five minutes without a key
    spy.queue_pause_ticks(18);             // and a moment more
    spy.queue_keys({waking, 'y'});
    EXPECT_EQ(get_key(), 'y');
    EXPECT_TRUE(spy.saw_box);
    EXPECT_TRUE(spy.rest_dark);
    EXPECT_STREQ(operation_state.key, "");
    EXPECT_TRUE(shots().empty());  // F1 woke the screen without opening help
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(macro_state.in_help, 0);
  }
}

TEST_F(BlankerTest, KeysBeforeTheDeadlineKeepScreenAndKey) {
  spy.queue_pause_ticks(kBlankerTicks - 100);
  spy.queue_key('a');
  spy.queue_pause_ticks(kBlankerTicks - 100);  // each key starts the five minutes again
  spy.queue_pause_ticks(1);
  spy.queue_key('b');
  EXPECT_EQ(get_key(), 'a');
  EXPECT_EQ(get_key(), 'b');
  EXPECT_FALSE(spy.saw_box);
  EXPECT_STREQ(operation_state.key, "secret key");
}

}  // namespace
}  // namespace krf

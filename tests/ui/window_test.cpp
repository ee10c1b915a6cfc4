#include "ui/screen_test.hpp"
#include "ui/window.hpp"

namespace krf {
namespace {

class WindowTest : public ScreenTest {};

TEST_F(WindowTest, PlainWindowShowsFrameAndText) {
  Window w;
  ASSERT_EQ(window_open(w, 2, 10, 5, 30, open_plain, frame_double, 0x13, 0x1E), 0);
  window_write(w, "hello");
  window_show(w);
  EXPECT_EQ(text(2, 10, 3), "╔══");
  EXPECT_EQ(text(3, 11, 5), "hello");
  EXPECT_EQ(attr(3, 11), 0x1E);
  window_hide(w);
  window_close(w);
}

}  // namespace
}  // namespace krf

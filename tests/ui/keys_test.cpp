#include "ui/keys.hpp"
#include "ui/screen_test.hpp"

namespace krf {
namespace {

class KeysTest : public ScreenTest {};

TEST_F(KeysTest, EmptyScriptFailsInsteadOfWaiting) {
  EXPECT_THROW(key_read_raw(), HeadlessScriptEmpty);
}

}  // namespace
}  // namespace krf

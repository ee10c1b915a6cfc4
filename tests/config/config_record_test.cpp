/*
 * Pins the byte layout of the configuration record, which is 382 bytes long. The built-in defaults
 * are turned into bytes and compared by offset. Patterned and unterminated images are then read
 * back through config_from_bytes to check what survives.
 */
#include "config/config_record.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace krf {
namespace {

TEST(ConfigRecord, ColourDefaultsImage) {
  uint8_t img[kConfigRecordSize];
  // Non-zero fill, so a path byte that config_to_bytes leaves unwritten fails the zero check.
  std::memset(img, 0xEE, sizeof img);
  config_to_bytes(builtin_config(true), img);
  const uint8_t head[11] = {0, 3, 0, 4, 1, 14, 3, 0, 4, 0, 'Y'};
  EXPECT_EQ(0, std::memcmp(img, head, sizeof head));
  for (size_t i = 11; i < 377; ++i) ASSERT_EQ(img[i], 0) << "path byte " << i;
  EXPECT_EQ(img[377], 'F');
  EXPECT_EQ(img[378], 'N');
  EXPECT_EQ(img[379], 'N');
  EXPECT_EQ(img[380], 'N');
  EXPECT_EQ(img[381], 3);
}

TEST(ConfigRecord, MonochromeDefaults) {
  ConfigRecord m = builtin_config(false);
  EXPECT_EQ(m.border_text_color, 15);
  EXPECT_EQ(m.main_background, 1);
  EXPECT_EQ(m.secondary_background, 7);
  EXPECT_EQ(m.alternate_background, 1);
  EXPECT_EQ(m.main_text_color, 8);
  EXPECT_EQ(m.secondary_text_color, 0);
}

TEST(ConfigRecord, EveryByteSurvivesARoundTrip) {
  uint8_t img[kConfigRecordSize];
  // Byte 73 becomes 0 (73 * 7 + 1 = 512), a NUL early in the second path; the bytes after it must
  // survive too.
  for (size_t i = 0; i < sizeof img; ++i) img[i] = static_cast<uint8_t>(i * 7 + 1);
  // Path fields keep their terminator; the rest is taken exactly as it stands,
  // out-of-range colours and reserved fields included.
  for (int f = 0; f < 6; ++f) img[11 + f * 61 + 60] = 0;
  img[2] = 9;
  ConfigRecord r = config_from_bytes(img);
  EXPECT_EQ(r.main_background, 9);
  uint8_t back[kConfigRecordSize];
  config_to_bytes(r, back);
  EXPECT_EQ(0, std::memcmp(img, back, sizeof img));
}

TEST(ConfigRecord, UnterminatedPathIsCutAtItsField) {
  uint8_t img[kConfigRecordSize];
  config_to_bytes(builtin_config(true), img);
  // Fills bytes 11 to 71; the 61st gives way to the terminator, and the next path, from byte 72,
  // must stay empty.
  std::memset(img + 11, 'A', 61);  // help_path without a NUL
  ConfigRecord r = config_from_bytes(img);
  EXPECT_EQ(std::strlen(r.help_path), 60u);
  EXPECT_EQ(r.encrypt_source_path[0], '\0');
}

}  // namespace
}  // namespace krf

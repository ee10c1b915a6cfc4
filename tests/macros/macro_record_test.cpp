/*
 * Checks the byte layout of a macro record and the table that names the keys. A record is turned
 * into bytes and back with fixed offsets compared in between, damaged bytes are read to see that
 * the fields stay within their limits, and the table is probed by key and by position.
 */
#include "macros/macro_record.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace krf {
namespace {

TEST(MacroRecord, BytesRoundTripLittleEndian) {
  MacroRecord r;
  r.key = 0x5400;
  std::strcpy(r.description, "Open the listing");
  r.keystroke_count = 3;
  r.keystrokes[0] = 0x4800;
  r.keystrokes[1] = 'a';
  r.keystrokes[2] = 0x1234;
  std::vector<uint8_t> bytes(kMacroRecordSize);
  macro_record_to_bytes(r, bytes.data());
  EXPECT_EQ(bytes[4], 0x00);
  EXPECT_EQ(bytes[5], 0x54);
  // Seventeen bytes are sixteen letters and the terminating zero, so the end of the text is
  // checked too.
  EXPECT_EQ(std::memcmp(&bytes[6], "Open the listing", 17), 0);
  EXPECT_EQ(bytes[58], 3);
  EXPECT_EQ(bytes[59], 0);
  EXPECT_EQ(bytes[60], 0x00);
  EXPECT_EQ(bytes[61], 0x48);
  // The third keystroke lies at 60 + 2 x 2 = 64, low byte first.
  EXPECT_EQ(bytes[64], 0x34);
  EXPECT_EQ(bytes[65], 0x12);
  EXPECT_EQ(macro_record_key(bytes.data()), 0x5400);

  MacroRecord back;
  macro_record_from_bytes(bytes.data(), back);
  EXPECT_EQ(back.key, 0x5400);
  EXPECT_STREQ(back.description, "Open the listing");
  EXPECT_EQ(back.keystroke_count, 3);
  EXPECT_EQ(back.keystrokes[2], 0x1234);
}

TEST(MacroRecord, DamagedFieldsAreBounded) {
  // Filling everything with 'x' leaves no terminating zero in the description, so the reader has
  // to supply one at kMacroDescriptionMax.
  std::vector<uint8_t> bytes(kMacroRecordSize, 'x');
  bytes[58] = 0xFF;  // 65535 keystrokes claimed
  bytes[59] = 0xFF;
  MacroRecord r;
  macro_record_from_bytes(bytes.data(), r);
  EXPECT_EQ(r.keystroke_count, kMacroMaxKeys);
  EXPECT_EQ(std::strlen(r.description), size_t(kMacroDescriptionMax));
}

TEST(MacroRecord, KeyTable) {
  struct Row {
    KeyCode key;
    const char* name;
  } rows[] = {
      {0x5400, "Shift+F1"},           {0x5D00, "Shift+F10"},           {'0', "Ctrl+O then 0"},
      {'Z', "Ctrl+O then Z"},         {0x8100, "Ctrl+O then Alt+0"},   {0x7800, "Ctrl+O then Alt+1"},
      {0x1E00, "Ctrl+O then Alt+A"},  {0x2C00, "Ctrl+O then Alt+Z"},   {0x7100, "Ctrl+O then Alt+F10"},
      {0x5E00, "Ctrl+O then Ctrl+F1"}, {0x6700, "Ctrl+O then Ctrl+F10"},
  };
  for (const Row& row : rows) {
    const MacroKeyName* found = macro_key_lookup(row.key);
    ASSERT_NE(found, nullptr) << row.name;
    EXPECT_STREQ(found->name, row.name);
  }
  // The lookup does not fold case: 'Z' has a name but 'a' has none. Callers must capitalise a
  // letter first.
  for (KeyCode k : {KeyCode('a'), KeyCode(0x0F), KeyCode(0x3B00), KeyCode(0x0900), KeyCode(0)})
    EXPECT_EQ(macro_key_lookup(k), nullptr) << k;
  // The listing order: Shift keys first, Ctrl+F10 last.
  EXPECT_EQ(macro_key_names[0].key, 0x5400);
  EXPECT_EQ(macro_key_names[10].key, '0');
  // Ten Shift keys, then ten digits and 26 letters from index 10, put Alt+0 at 46.
  EXPECT_EQ(macro_key_names[46].key, 0x8100);
  EXPECT_EQ(macro_key_names[kMacroKeyCount - 1].key, 0x6700);
}

}  // namespace
}  // namespace krf

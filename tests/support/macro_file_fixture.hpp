// Key-input tests with a macro file: a temporary directory mounted as the
// current drive, and helpers that write records into KRF.MAC there.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/key_input.hpp"
#include "macros/macro_record.hpp"
#include "platform/dos_drives.hpp"
#include "tests/support/dialog_fixture.hpp"
#include "tests/support/temp_drive.hpp"

namespace krf {

// Lets a test build macro records as raw bytes, write them to KRF.MAC on the temporary drive and
// read back the keys that get_key delivers. record() makes one record, write_file() joins several
// in the order given, and keys() drains the result.
class MacroFileTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    drive.map();
  }
  void TearDown() override {
    dos_init();
    DialogTest::TearDown();
  }

  // A negative count means the number of keys passed. Any other is written over bytes 58 and 59,
  // low byte first, so a record can claim a count its keys do not match: 60000 is stored as 0x60,
  // 0xEA.
  static std::vector<uint8_t> record(KeyCode key, const std::vector<KeyCode>& keys, int count = -1) {
    MacroRecord r;
    r.key = key;
    for (size_t i = 0; i < keys.size() && i < kMacroMaxKeys; ++i) r.keystrokes[i] = keys[i];
    std::vector<uint8_t> bytes(kMacroRecordSize);
    macro_record_to_bytes(r, bytes.data());
    const int n = count < 0 ? int(keys.size()) : count;
    bytes[58] = uint8_t(n & 0xFF);
    bytes[59] = uint8_t(n >> 8);
    return bytes;
  }
  static std::vector<KeyCode> text_keys(const std::string& s) { return {s.begin(), s.end()}; }

  void write_file(std::initializer_list<std::vector<uint8_t>> records, size_t cut = 0) {
    std::vector<uint8_t> all;
    for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
    // Cutting from the end shortens the last record first; cut must not exceed the total, or the
    // unsigned subtraction wraps.
    all.resize(all.size() - cut);
    drive.write("KRF.MAC", all.data(), all.size());
  }

  // The next n keys from get_key.
  static std::vector<KeyCode> keys(int n) {
    std::vector<KeyCode> out;
    for (int i = 0; i < n; ++i) out.push_back(get_key());
    return out;
  }

  test::TempDrive drive{"krf_macros"};
  const std::string& dir = drive.root();
};

}  // namespace krf

#include "macros/macro_record.hpp"

#include <cstring>

namespace krf {

namespace {

constexpr size_t kOffKey = 4, kOffDescription = 6, kOffCount = 58, kOffKeys = 60;
static_assert(kOffKeys + 2 * kMacroMaxKeys == kMacroRecordSize);

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t(v >> 8);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

// Shift+F1..F10; then, after Ctrl+O: 0..9, A..Z, Alt+0..9, Alt+A..Z,
// Alt+F1..F10, Ctrl+F1..F10.
const MacroKeyName macro_key_names[kMacroKeyCount] = {
    {0x5400, "Shift+F1"},
    {0x5500, "Shift+F2"},
    {0x5600, "Shift+F3"},
    {0x5700, "Shift+F4"},
    {0x5800, "Shift+F5"},
    {0x5900, "Shift+F6"},
    {0x5A00, "Shift+F7"},
    {0x5B00, "Shift+F8"},
    {0x5C00, "Shift+F9"},
    {0x5D00, "Shift+F10"},
    {0x0030, "Ctrl+O then 0"},
    {0x0031, "Ctrl+O then 1"},
    {0x0032, "Ctrl+O then 2"},
    {0x0033, "Ctrl+O then 3"},
    {0x0034, "Ctrl+O then 4"},
    {0x0035, "Ctrl+O then 5"},
    {0x0036, "Ctrl+O then 6"},
    {0x0037, "Ctrl+O then 7"},
    {0x0038, "Ctrl+O then 8"},
    {0x0039, "Ctrl+O then 9"},
    {0x0041, "Ctrl+O then A"},
    {0x0042, "Ctrl+O then B"},
    {0x0043, "Ctrl+O then C"},
    {0x0044, "Ctrl+O then D"},
    {0x0045, "Ctrl+O then E"},
    {0x0046, "Ctrl+O then F"},
    {0x0047, "Ctrl+O then G"},
    {0x0048, "Ctrl+O then H"},
    {0x0049, "Ctrl+O then I"},
    {0x004A, "Ctrl+O then J"},
    {0x004B, "Ctrl+O then K"},
    {0x004C, "Ctrl+O then L"},
    {0x004D, "Ctrl+O then M"},
    {0x004E, "Ctrl+O then N"},
    {0x004F, "Ctrl+O then O"},
    {0x0050, "Ctrl+O then P"},
    {0x0051, "Ctrl+O then Q"},
    {0x0052, "Ctrl+O then R"},
    {0x0053, "Ctrl+O then S"},
    {0x0054, "Ctrl+O then T"},
    {0x0055, "Ctrl+O then U"},
    {0x0056, "Ctrl+O then V"},
    {0x0057, "Ctrl+O then W"},
    {0x0058, "Ctrl+O then X"},
    {0x0059, "Ctrl+O then Y"},
    {0x005A, "Ctrl+O then Z"},
    {0x8100, "Ctrl+O then Alt+0"},
    {0x7800, "Ctrl+O then Alt+1"},
    {0x7900, "Ctrl+O then Alt+2"},
    {0x7A00, "Ctrl+O then Alt+3"},
    {0x7B00, "Ctrl+O then Alt+4"},
    {0x7C00, "Ctrl+O then Alt+5"},
    {0x7D00, "Ctrl+O then Alt+6"},
    {0x7E00, "Ctrl+O then Alt+7"},
    {0x7F00, "Ctrl+O then Alt+8"},
    {0x8000, "Ctrl+O then Alt+9"},
    {0x1E00, "Ctrl+O then Alt+A"},
    {0x3000, "Ctrl+O then Alt+B"},
    {0x2E00, "Ctrl+O then Alt+C"},
    {0x2000, "Ctrl+O then Alt+D"},
    {0x1200, "Ctrl+O then Alt+E"},
    {0x2100, "Ctrl+O then Alt+F"},
    {0x2200, "Ctrl+O then Alt+G"},
    {0x2300, "Ctrl+O then Alt+H"},
    {0x1700, "Ctrl+O then Alt+I"},
    {0x2400, "Ctrl+O then Alt+J"},
    {0x2500, "Ctrl+O then Alt+K"},
    {0x2600, "Ctrl+O then Alt+L"},
    {0x3200, "Ctrl+O then Alt+M"},
    {0x3100, "Ctrl+O then Alt+N"},
    {0x1800, "Ctrl+O then Alt+O"},
    {0x1900, "Ctrl+O then Alt+P"},
    {0x1000, "Ctrl+O then Alt+Q"},
    {0x1300, "Ctrl+O then Alt+R"},
    {0x1F00, "Ctrl+O then Alt+S"},
    {0x1400, "Ctrl+O then Alt+T"},
    {0x1600, "Ctrl+O then Alt+U"},
    {0x2F00, "Ctrl+O then Alt+V"},
    {0x1100, "Ctrl+O then Alt+W"},
    {0x2D00, "Ctrl+O then Alt+X"},
    {0x1500, "Ctrl+O then Alt+Y"},
    {0x2C00, "Ctrl+O then Alt+Z"},
    {0x6800, "Ctrl+O then Alt+F1"},
    {0x6900, "Ctrl+O then Alt+F2"},
    {0x6A00, "Ctrl+O then Alt+F3"},
    {0x6B00, "Ctrl+O then Alt+F4"},
    {0x6C00, "Ctrl+O then Alt+F5"},
    {0x6D00, "Ctrl+O then Alt+F6"},
    {0x6E00, "Ctrl+O then Alt+F7"},
    {0x6F00, "Ctrl+O then Alt+F8"},
    {0x7000, "Ctrl+O then Alt+F9"},
    {0x7100, "Ctrl+O then Alt+F10"},
    {0x5E00, "Ctrl+O then Ctrl+F1"},
    {0x5F00, "Ctrl+O then Ctrl+F2"},
    {0x6000, "Ctrl+O then Ctrl+F3"},
    {0x6100, "Ctrl+O then Ctrl+F4"},
    {0x6200, "Ctrl+O then Ctrl+F5"},
    {0x6300, "Ctrl+O then Ctrl+F6"},
    {0x6400, "Ctrl+O then Ctrl+F7"},
    {0x6500, "Ctrl+O then Ctrl+F8"},
    {0x6600, "Ctrl+O then Ctrl+F9"},
    {0x6700, "Ctrl+O then Ctrl+F10"},
};

void macro_record_to_bytes(const MacroRecord& r, uint8_t out[kMacroRecordSize]) {
  std::memset(out, 0, kMacroRecordSize);
  std::memcpy(out, r.reserved, 4);
  put16(out + kOffKey, r.key);
  std::memcpy(out + kOffDescription, r.description, kMacroDescriptionField);
  put16(out + kOffCount, r.keystroke_count);
  for (int i = 0; i < kMacroMaxKeys; ++i) put16(out + kOffKeys + 2 * i, r.keystrokes[i]);
}

void macro_record_from_bytes(const uint8_t in[kMacroRecordSize], MacroRecord& r) {
  std::memcpy(r.reserved, in, 4);
  r.key = get16(in + kOffKey);
  std::memcpy(r.description, in + kOffDescription, kMacroDescriptionField);
  std::memset(r.description + kMacroDescriptionMax, 0, kMacroDescriptionField - kMacroDescriptionMax);
  const uint16_t count = get16(in + kOffCount);
  r.keystroke_count = count > kMacroMaxKeys ? uint16_t(kMacroMaxKeys) : count;
  for (int i = 0; i < kMacroMaxKeys; ++i) r.keystrokes[i] = get16(in + kOffKeys + 2 * i);
}

const MacroKeyName* macro_key_lookup(KeyCode key) {
  for (const MacroKeyName& row : macro_key_names)
    if (row.key == key) return &row;
  return nullptr;
}

}  // namespace krf

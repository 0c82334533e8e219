// ResidentMap: for every GbCode, the FontSlot that holds its glyph in the
// printer (font ID 0: not resident). Written by the slot cache; the page
// readers ask only whether a code is resident; page emission reads slots.
#pragma once

#include <array>
#include <cstdint>

#include "tolvane/core/gb_code.h"

namespace tolvane {

// One character position of the printer's soft-font memory: soft font ID
// 1..HPSOFT and character code 33..126.
struct FontSlot {
  uint8_t font_id = 0;
  uint8_t char_code = 0;
  friend bool operator==(const FontSlot&, const FontSlot&) = default;
};

class ResidentMap {
 public:
  bool IsResident(GbCode code) const { return slots_[GbIndex(code)].font_id != 0; }
  FontSlot& operator[](GbCode code) { return slots_[GbIndex(code)]; }
  const FontSlot& operator[](GbCode code) const { return slots_[GbIndex(code)]; }
  void Clear() { slots_.fill(FontSlot{}); }

 private:
  std::array<FontSlot, kGbTableSize> slots_{};
};

}  // namespace tolvane

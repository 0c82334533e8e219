// ResidentMap: for every glyph (GlyphKey), the FontSlot that holds it in
// the printer (font ID 0: not resident): kGbTableSize entries for a font
// file in GB2312 order, one per glyph of a Unicode font file (Resize).
// Written by the slot cache; page emission reads slots.
#pragma once

#include <cstdint>

#include "common/zeroed_array.h"
#include "tolvane/core/glyph_key.h"

namespace tv::tolvane {

// One character position of the printer's soft-font memory: soft font ID
// 1..HPSOFT and character code 33..126 (in fonts of 188 characters,
// SlotLayout, half as many fonts and the codes 161..254 too).
struct FontSlot {
  uint8_t font_id = 0;
  uint8_t char_code = 0;
  friend bool operator==(const FontSlot&, const FontSlot&) = default;
};

class ResidentMap {
 public:
  bool IsResident(GlyphKey key) const { return slots_[key].font_id != 0; }
  FontSlot& operator[](GlyphKey key) { return slots_[key]; }
  const FontSlot& operator[](GlyphKey key) const { return slots_[key]; }
  void Clear() { slots_.Clear(); }
  // Room for `glyphs` keys, none resident.
  void Resize(size_t glyphs) { slots_.Assign(glyphs); }
  size_t size() const { return slots_.size(); }

 private:
  tv::ZeroedArray<FontSlot> slots_;  // none until Resize
};

}  // namespace tv::tolvane

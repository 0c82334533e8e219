// UnicodeGlyphMap: which characters a Unicode font file has glyphs for, and
// the glyph key of each: the number of its record in the file, 0..G-1. The
// page readers look every character up here, so the Basic Multilingual
// Plane is one direct table; the few characters beyond it are searched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/zeroed_array.h"
#include "tolvane/core/glyph_key.h"

namespace tolvane {

class UnicodeGlyphMap {
 public:
  UnicodeGlyphMap() = default;
  // From the font file's code points (strictly increasing), record 0 first.
  explicit UnicodeGlyphMap(std::span<const char32_t> code_points);

  GlyphKey Find(char32_t c) const {
    // An entry of 0 (no glyph) gives kNoGlyph.
    if (c < 0x10000 && !wide_) return GlyphKey{bmp16_[c]} - 1;
    return FindWide(c);
  }
  uint32_t glyph_count() const { return count_; }
  // The memory of the map, for the benchmark's report.
  size_t MemoryBytes() const;

 private:
  GlyphKey FindWide(char32_t c) const;

  // The keys of the BMP, each plus one (0: no glyph; the table starts as
  // zeros and only the pages of the font's characters are written), in 16
  // bits while they fit (half the cache lines of the lookup that every
  // character makes), else in 32.
  static constexpr size_t kMost16 = 0xFFFF;  // glyphs whose keys fit in bmp16_
  bool wide_ = false;
  tv::ZeroedArray<uint16_t> bmp16_ = tv::ZeroedArray<uint16_t>(0x10000);
  tv::ZeroedArray<GlyphKey> bmp_;
  std::vector<char32_t> beyond_;  // code points above U+FFFF, sorted
  GlyphKey first_beyond_ = 0;     // the key of beyond_[0]
  uint32_t count_ = 0;
};

}  // namespace tolvane

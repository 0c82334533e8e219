// UnicodeGlyphMap: which characters a Unicode font file has glyphs for, and
// the glyph key of each: the number of its record in the file, 0..G-1. The
// page readers look every character up here, so the Basic Multilingual
// Plane is one direct table; the few characters beyond it are searched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tolvane/core/glyph_key.h"

namespace tolvane {

class UnicodeGlyphMap {
 public:
  UnicodeGlyphMap() = default;
  // From the font file's code points (strictly increasing), record 0 first.
  explicit UnicodeGlyphMap(std::span<const char32_t> code_points);

  GlyphKey Find(char32_t c) const {
    if (c < 0x10000) return bmp_[c];
    return FindBeyondBmp(c);
  }
  uint32_t glyph_count() const { return count_; }
  // The memory of the map, for the benchmark's report.
  size_t MemoryBytes() const;

 private:
  GlyphKey FindBeyondBmp(char32_t c) const;

  std::vector<GlyphKey> bmp_ = std::vector<GlyphKey>(0x10000, kNoGlyph);
  std::vector<char32_t> beyond_;  // code points above U+FFFF, sorted
  GlyphKey first_beyond_ = 0;     // the key of beyond_[0]
  uint32_t count_ = 0;
};

}  // namespace tolvane

#include "tolvane/text/glyph_map.h"

#include <algorithm>

namespace tolvane {

UnicodeGlyphMap::UnicodeGlyphMap(std::span<const char32_t> code_points)
    : count_(static_cast<uint32_t>(code_points.size())) {
  wide_ = code_points.size() > kMost16;
  if (wide_) {
    bmp16_ = {};
    bmp_.Assign(0x10000);
  }
  // The code points increase: the BMP ones come first.
  const size_t in_bmp = static_cast<size_t>(
      std::lower_bound(code_points.begin(), code_points.end(), char32_t{0x10000}) -
      code_points.begin());
  for (size_t key = 0; key < in_bmp; ++key) {
    if (wide_) {
      bmp_[code_points[key]] = static_cast<GlyphKey>(key + 1);
    } else {
      bmp16_[code_points[key]] = static_cast<uint16_t>(key + 1);
    }
  }
  first_beyond_ = static_cast<GlyphKey>(in_bmp);
  beyond_.assign(code_points.begin() + static_cast<ptrdiff_t>(in_bmp), code_points.end());
}

GlyphKey UnicodeGlyphMap::FindWide(char32_t c) const {
  if (c < 0x10000) return bmp_[c] - 1;
  const auto at = std::lower_bound(beyond_.begin(), beyond_.end(), c);
  if (at == beyond_.end() || *at != c) return kNoGlyph;
  return first_beyond_ + static_cast<GlyphKey>(at - beyond_.begin());
}

size_t UnicodeGlyphMap::MemoryBytes() const {
  return bmp16_.size() * sizeof(uint16_t) + bmp_.size() * sizeof(GlyphKey) +
         beyond_.size() * sizeof(char32_t);
}

}  // namespace tolvane

#include "tolvane/text/glyph_map.h"

#include <algorithm>

namespace tolvane {

UnicodeGlyphMap::UnicodeGlyphMap(std::span<const char32_t> code_points)
    : count_(static_cast<uint32_t>(code_points.size())) {
  wide_ = code_points.size() >= kNoGlyph16;
  if (wide_) {
    bmp16_.clear();
    bmp_.assign(0x10000, kNoGlyph);
  }
  GlyphKey key = 0;
  for (char32_t c : code_points) {
    if (c < 0x10000) {
      if (wide_) {
        bmp_[c] = key;
      } else {
        bmp16_[c] = static_cast<uint16_t>(key);
      }
    } else {
      if (beyond_.empty()) first_beyond_ = key;
      beyond_.push_back(c);
    }
    ++key;
  }
}

GlyphKey UnicodeGlyphMap::FindWide(char32_t c) const {
  if (c < 0x10000) return bmp_[c];
  const auto at = std::lower_bound(beyond_.begin(), beyond_.end(), c);
  if (at == beyond_.end() || *at != c) return kNoGlyph;
  return first_beyond_ + static_cast<GlyphKey>(at - beyond_.begin());
}

size_t UnicodeGlyphMap::MemoryBytes() const {
  return bmp16_.size() * sizeof(uint16_t) + bmp_.size() * sizeof(GlyphKey) +
         beyond_.size() * sizeof(char32_t);
}

}  // namespace tolvane

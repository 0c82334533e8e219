#include "common/font_format/glyph_record.h"

namespace tv::font_format {
namespace {

// Each bit of the byte doubled: bit 7 becomes bits 15 and 14, ... bit 0
// becomes bits 1 and 0.
constexpr uint16_t DoubleBits(uint8_t byte) {
  uint32_t x = byte;
  x = (x | (x << 4)) & 0x0F0F;
  x = (x | (x << 2)) & 0x3333;
  x = (x | (x << 1)) & 0x5555;
  return static_cast<uint16_t>(x | (x << 1));
}

}  // namespace

void StretchGlyph(const SmallGlyph& small, LargeGlyph& large) {
  for (int s = 0; s < kSmallGlyphSize; ++s) {
    uint8_t* upper = large.data() + 12 * s;
    uint8_t* lower = upper + 6;
    for (int m = 0; m < 3; ++m) {
      const uint16_t wide = DoubleBits(small[3 * s + m]);
      const uint8_t high = static_cast<uint8_t>(wide >> 8);
      const uint8_t low = static_cast<uint8_t>(wide);
      upper[2 * m] = lower[2 * m] = high;
      upper[2 * m + 1] = lower[2 * m + 1] = low;
    }
  }
}

}  // namespace tv::font_format

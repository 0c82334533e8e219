#include "common/font_format/glyph_record.h"

namespace tv::font_format {
namespace {

// Each of the low 24 bits doubled: bit 23 becomes bits 47 and 46, ... bit 0
// becomes bits 1 and 0.
constexpr uint64_t DoubleBits(uint64_t x) {
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x << 2)) & 0x3333333333333333ull;
  x = (x | (x << 1)) & 0x5555555555555555ull;
  return x | (x << 1);
}

}  // namespace

void StretchGlyph(const SmallGlyph& small, LargeGlyph& large) {
  // A row of 24 dots at a time, into two rows of 48.
  for (int s = 0; s < kSmallGlyphSize; ++s) {
    const uint8_t* in = small.data() + 3 * s;
    const uint64_t wide = DoubleBits(uint64_t{in[0]} << 16 | uint64_t{in[1]} << 8 | in[2]);
    uint8_t* upper = large.data() + 12 * s;
    for (int b = 0; b < 6; ++b)
      upper[b] = upper[6 + b] = static_cast<uint8_t>(wide >> (40 - 8 * b));
  }
}

}  // namespace tv::font_format

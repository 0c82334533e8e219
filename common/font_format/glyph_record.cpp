#include "common/font_format/glyph_record.h"

#include <array>
#include <bit>
#include <cstring>

namespace tv::font_format {
namespace {

// Each bit of a byte doubled: bit 7 becomes bits 15 and 14, ... bit 0
// becomes bits 1 and 0; for every byte, made once at compile time.
constexpr std::array<uint16_t, 256> MakeDoubledBytes() {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint32_t x = byte;
    x = (x | (x << 4)) & 0x0F0F;
    x = (x | (x << 2)) & 0x3333;
    x = (x | (x << 1)) & 0x5555;
    table[byte] = static_cast<uint16_t>(x | (x << 1));
  }
  return table;
}
constexpr std::array<uint16_t, 256> kDoubledBytes = MakeDoubledBytes();

}  // namespace

void StretchGlyph(const SmallGlyph& small, LargeGlyph& large) {
  // A row of 24 dots at a time, into two rows of 48: the three doubled
  // bytes put together in one word, most significant first as the rows
  // store them.
  for (int s = 0; s < kSmallGlyphSize; ++s) {
    const uint8_t* in = small.data() + 3 * s;
    const uint64_t wide = uint64_t{kDoubledBytes[in[0]]} << 32 |
                          uint64_t{kDoubledBytes[in[1]]} << 16 | kDoubledBytes[in[2]];
    uint8_t row[8];
    if constexpr (std::endian::native == std::endian::little) {
      const uint64_t in_order = __builtin_bswap64(wide << 16);
      std::memcpy(row, &in_order, sizeof row);
    } else {
      for (int m = 0; m < 6; ++m) row[m] = static_cast<uint8_t>(wide >> (40 - 8 * m));
    }
    uint8_t* upper = large.data() + 12 * s;
    std::memcpy(upper, row, 6);
    std::memcpy(upper + 6, row, 6);
  }
}

void HalveGlyph(const FineGlyph& fine, LargeGlyph& large) {
  large.fill(0);
  for (int y = 0; y < kLargeGlyphSize; ++y) {
    for (int x = 0; x < kLargeGlyphSize; ++x) {
      const int black = DotAt(fine.data(), kFineGlyphDots, 2 * x, 2 * y) +
                        DotAt(fine.data(), kFineGlyphDots, 2 * x + 1, 2 * y) +
                        DotAt(fine.data(), kFineGlyphDots, 2 * x, 2 * y + 1) +
                        DotAt(fine.data(), kFineGlyphDots, 2 * x + 1, 2 * y + 1);
      if (black >= 2) large[y * 6 + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    }
  }
}

}  // namespace tv::font_format

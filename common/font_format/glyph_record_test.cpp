#include "common/font_format/glyph_record.h"

#include <gtest/gtest.h>

namespace tv::font_format {
namespace {

TEST(StretchGlyph, EveryDotBecomesTwoByTwo) {
  SmallGlyph small{};
  small[0] = 0xA5;
  small[1] = 0x80;
  small[71] = 0x01;
  LargeGlyph large{};
  StretchGlyph(small, large);
  EXPECT_EQ(large[0], 0xCC);
  EXPECT_EQ(large[1], 0x33);
  EXPECT_EQ(large[2], 0xC0);
  EXPECT_EQ(large[3], 0x00);
  EXPECT_EQ(large[6], 0xCC);  // the row is stored twice
  EXPECT_EQ(large[9], 0x00);
  EXPECT_EQ(large[287], 0x03);
  EXPECT_EQ(large[281], 0x03);

  // A dot-by-dot comparison over a glyph with every byte value.
  for (int i = 0; i < 72; ++i) small[i] = static_cast<uint8_t>(i * 37 + 11);
  StretchGlyph(small, large);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      ASSERT_EQ(DotAt(large.data(), 48, x, y), DotAt(small.data(), 24, x / 2, y / 2))
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace tv::font_format

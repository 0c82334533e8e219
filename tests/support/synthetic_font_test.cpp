// The synthetic fonts must name only their own records, or a test that
// identifies printed glyphs by them could pass on the wrong glyph.
#include "tests/support/synthetic_font.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tv::test {
namespace {

TEST(SyntheticGlyph, OnlyTheExactRecordIsRecognised) {
  Glyph48 glyph{};
  const std::string record = SyntheticFontRecord(0xC4E3, 48, 5);
  std::copy(record.begin(), record.end(), glyph.begin());
  EXPECT_EQ(IdentifySyntheticGlyph(glyph, 48, 5), 0xC4E3);
  EXPECT_EQ(IdentifySyntheticGlyph(glyph, 48, 0), std::nullopt);  // another font
  glyph[200] ^= 0x10;
  EXPECT_EQ(IdentifySyntheticGlyph(glyph, 48, 5), std::nullopt);
  EXPECT_EQ(SyntheticFontFile(24, false).size(), 588816u);
  EXPECT_EQ(SyntheticFontFile(48, true, 10).size(), 10u + 2192832u);
}

}  // namespace
}  // namespace tv::test

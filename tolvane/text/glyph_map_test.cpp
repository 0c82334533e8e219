#include "tolvane/text/glyph_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace tv::tolvane {
namespace {

TEST(UnicodeGlyphMap, KeysInTheOrderCharactersAreMetEachForItsRecord) {
  // Records 0..4; U+4E2E, U+FFFF and U+10FFFF are not in the font.
  const std::vector<char32_t> points = {0x41, 0x4E2D, 0x4E2F, 0xAC00, 0x20000};
  UnicodeGlyphMap map(points);
  const struct {
    char32_t c;
    uint32_t key;
  } finds[] = {{0x4E2F, 0},        {0x20000, 1},       {0x4E2E, kNoGlyph},   {0x41, 2},
               {0x4E2F, 0},        {0xFFFF, kNoGlyph}, {0x10FFFF, kNoGlyph}, {0xAC00, 3},
               {0x4E2E, kNoGlyph}, {0x20000, 1},       {0x4E2D, 4}};
  for (const auto& f : finds) EXPECT_EQ(map.Find(f.c), f.key) << std::hex << uint32_t{f.c};
  ASSERT_EQ(map.KeyCount(), 5u);
  const std::vector<uint32_t> records = {2, 4, 0, 3, 1};
  for (uint32_t key = 0; key < map.KeyCount(); ++key) {
    EXPECT_EQ(map.RecordOf(GlyphKey(key)), records[key]);
  }
}

TEST(UnicodeGlyphMap, KeysPastSixteenBitsInTheBasicPlane) {
  // 65536 supplementary characters take the first keys; the BMP ones after
  // them do not fit in the map's 16-bit entries.
  std::vector<char32_t> points = {0x3042, 0x4E2D};
  for (char32_t c = 0x20000; c < 0x30000; ++c) points.push_back(c);
  UnicodeGlyphMap map(points);
  for (char32_t c = 0x20000; c < 0x30000; ++c) ASSERT_EQ(map.Find(c), c - 0x20000);
  EXPECT_EQ(map.Find(0x4E2D), 0x10000u);
  EXPECT_EQ(map.Find(0x3042), 0x10001u);
  EXPECT_EQ(map.Find(0x4E2D), 0x10000u);
  EXPECT_EQ(map.Find(0x4E2E), kNoGlyph);
  EXPECT_EQ(map.RecordOf(GlyphKey(0x10000)), 1u);
  EXPECT_EQ(map.RecordOf(GlyphKey(0x10001)), 0u);
  EXPECT_EQ(map.RecordOf(GlyphKey(0)), 2u);
}

}  // namespace
}  // namespace tv::tolvane

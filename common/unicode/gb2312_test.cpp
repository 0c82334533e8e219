#include "common/unicode/gb2312.h"

#include <gtest/gtest.h>

namespace tv::unicode {
namespace {

// U+20000 would be page 512 of a page table with 256 entries, so it checks the guard in front of
// that lookup.
TEST(Gb2312Test, CodesOfCharacters) {
  struct Case {
    char32_t code;
    uint16_t gb;
    const char* what;
  };
  const Case cases[] = {
      {0x4E2D, 0xD6D0, "middle"},
      {0x3000, 0xA1A1, "ideographic space"},
      {0x00B7, 0xA1A4, "middle dot"},
      {0x30FB, 0xA1A4, "katakana middle dot"},
      {0x2014, 0xA1AA, "em dash"},
      {0x2015, 0xA1AA, "horizontal bar"},
      {0x00E9, 0xA8A6, "e with acute"},
      {0x00FC, 0xA8B9, "u with diaeresis"},
      {0x03B1, 0xA6C1, "Greek alpha"},
      {0x042F, 0xA7C1, "Cyrillic capital ya"},
      {0x2500, 0xA9A4, "box drawing"},
      {0x9F44, 0xF7FE, "the last code"},
      {'A', 0, "ASCII has none"},
      {0x570B, 0, "a traditional form"},
      {0xAC00, 0, "hangul"},
      {0x20000, 0, "beyond the BMP"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeToGb2312(c.code), c.gb) << c.what;
}

// The walk starts from the codes because the other direction is not one to one: U+00B7 and U+30FB
// share A1A4, which can decode to only one of them.
TEST(Gb2312Test, EveryAssignedCodeRoundTrips) {
  int assigned = 0;
  for (int row = 0xA1; row <= 0xF7; ++row) {
    for (int cell = 0xA1; cell <= 0xFE; ++cell) {
      const uint16_t gb = static_cast<uint16_t>(row << 8 | cell);
      const char32_t code = Gb2312ToUnicode(gb);
      if (code == 0) continue;
      ++assigned;
      ASSERT_EQ(UnicodeToGb2312(code), gb) << std::hex << gb;
      ASSERT_EQ(uint32_t{GbStandIn(code)}, 0u) << std::hex << gb;
    }
  }
  EXPECT_EQ(assigned, 7445);
  EXPECT_EQ(uint32_t{Gb2312ToUnicode(0xAAA1)}, 0u);  // row 10 is empty
  // A0 is one below the first cell byte and, in the next check, F8 one above the last row byte.
  EXPECT_EQ(uint32_t{Gb2312ToUnicode(0xA1A0)}, 0u);
  EXPECT_EQ(uint32_t{Gb2312ToUnicode(0xF8A1)}, 0u);
}

TEST(Gb2312Test, StandInsForCharactersWithoutACode) {
  struct Case {
    char32_t code;
    char32_t stand_in;
    const char* what;
  };
  const Case cases[] = {
      {0x570B, 0x56FD, "country: simplified form"},
      {0x9AD4, 0x4F53, "body: simplified form"},
      {0x59B3, 0x4F60, "you (feminine): as the BIG5 table has it"},
      {0x7832, 0x70AE, "cannon: Unihan semantic variant"},
      {0x00A5, 0xFFE5, "yen sign: full-width form"},
      {0x2F00, 0x4E00, "Kangxi radical one: the ideograph"},
      {0xF900, 0x5C82, "compatibility ideograph: the unified one, simplified"},
      {0x00A0, ' ', "no-break space: a space"},
      {0x00B2, '2', "superscript two: a narrow 2"},
      {0x4E2D, 0, "has a code of its own"},
      {0xAC00, 0, "hangul: nothing"},
      {0x1F600, 0, "emoji: nothing"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(uint32_t{GbStandIn(c.code)}, uint32_t{c.stand_in}) << c.what;
}

}  // namespace
}  // namespace tv::unicode

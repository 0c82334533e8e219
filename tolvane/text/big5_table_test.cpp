/*
 * Tests the BIG5-to-GB table from two sides: its raw bytes, and the codes Big5ToGb makes of them.
 * Three tests share one walk over the BIG5 codes in table order and check what it hands them; the
 * others take hand-picked pairs straight to Big5ToGb. Hex text in the messages lets a failure name
 * a code as the cases write it.
 */
#include "tolvane/text/big5_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tv::tolvane {
namespace {

// Four digits and the terminator fit in the eight bytes; snprintf would cut a longer code, not
// overrun the array. Comparing these strings makes a failure show A1F5, not 41461.
std::string Hex(unsigned code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", code);
  return text;
}

// Calls f(lead, trail) for every BIG5 code of the table, in table order.
template <typename F>
void ForEachBig5(F f) {
  for (int lead = 0xA1; lead <= 0xF9; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      // The loop runs across the gap 0x7F..0xA0, which IsBig5Trail leaves out: 63 trail bytes
      // below it and 94 above make 157 for a lead byte.
      if (IsBig5Trail(static_cast<uint8_t>(trail))) {
        f(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
      }
    }
  }
}

TEST(Big5ToGbTableTest, LayoutIsRowsOfPackedTrailBytes) {
  // 2 bytes x 89 lead bytes (0xA1..0xF9) x 157 trail bytes = 27946; sizeof on a reference measures
  // the array itself.
  static_assert(sizeof(Big5ToGbTable) == 27946);
  EXPECT_EQ(Big5Column(0x40), 0);
  EXPECT_EQ(Big5Column(0x7E), 62);
  // The columns close up over the gap: 0xA1 follows 0x7E directly, and 0xFE ends the row at 63 +
  // 93 = 156.
  EXPECT_EQ(Big5Column(0xA1), 63);
  EXPECT_EQ(Big5Column(0xFE), 156);
  // Entry (lead, trail) sits at byte 2 x ((lead - 0xA1) x 157 + column),
  // row byte first.
  int entry = 0;
  // The running entry number checks the index Big5ToGb computes: A240 must be entry 157, at bytes
  // 314 and 315. A failed ASSERT leaves only the lambda, so the walk goes on with entry one
  // behind, and the failures after the first say little.
  ForEachBig5([&](uint8_t lead, uint8_t trail) {
    GbCode code = Big5ToGb(lead, trail);
    ASSERT_EQ(Big5ToGbTable[2 * entry], GbRowByte(code));
    ASSERT_EQ(Big5ToGbTable[2 * entry + 1], GbCellByte(code));
    ++entry;
  });
  // 89 x 157 entries, so the last one is 13972, at bytes 27944 and 27945.
  EXPECT_EQ(entry, 13973);
  EXPECT_EQ(Big5ToGbTable[0], 0xA1);  // A140, the ideographic space: A1A1
  EXPECT_EQ(Big5ToGbTable[1], 0xA1);
  EXPECT_EQ(Big5ToGbTable[27944], 0xA1);  // F9FE: A1F5
  EXPECT_EQ(Big5ToGbTable[27945], 0xF5);
}

TEST(Big5ToGbTableTest, EveryEntryIsAPrintableGbCode) {
  ForEachBig5([](uint8_t lead, uint8_t trail) {
    GbCode code = Big5ToGb(lead, trail);
    uint8_t row = GbRowByte(code);
    ASSERT_TRUE(IsTableGbCode(code)) << Hex(lead << 8 | trail) << " -> " << Hex(code);
    // GB2312 assigns nothing in rows 0xAA..0xAF.
    ASSERT_FALSE(row >= 0xAA && row <= 0xAF) << Hex(lead << 8 | trail) << " -> " << Hex(code);
  });
}

TEST(Big5ToGbTableTest, KnownEntries) {
  struct Case {
    unsigned big5;
    GbCode gb;
    const char* what;
  };
  const Case cases[] = {
      {0xA140, 0xA1A1, "ideographic space"},
      {0xA141, 0xA3AC, "full-width comma"},
      {0xA142, 0xA1A2, "ideographic comma"},
      {0xA143, 0xA1A3, "ideographic full stop"},
      {0xA14B, 0xA9A9, "horizontal ellipsis, as a dashed line"},
      {0xA15D, 0xA3A8, "full-width left parenthesis"},
      {0xA15E, 0xA3A9, "full-width right parenthesis"},
      {0xA1BC, 0xA1F5, "white square"},
      {0xA1BD, 0xA1F6, "black square"},
      {0xA2AF, 0xA3B0, "full-width digit zero"},
      {0xA2CF, 0xA3C1, "full-width capital A"},
      {0xA344, 0xA6A1, "Greek capital alpha"},
      {0xA374, 0xA8C5, "first bopomofo letter"},
      {0xA3BB, 0xA1F5, "bopomofo tone mark"},
      {0xA3BC, 0xA1F5, "bopomofo tone mark"},
      {0xA3BD, 0xA1F5, "bopomofo tone mark"},
      {0xA3BE, 0xA1F5, "bopomofo tone mark"},
      {0xA440, 0xD2BB, "one"},
      {0xA4A4, 0xD6D0, "middle"},
      {0xC940, 0xA1F5, "first less frequent character"},
      {0xF9D5, 0xA1F5, "last less frequent character"},
      {0xF9FE, 0xA1F5, "last entry"},
      // Traditional forms give their simplified forms.
      {0xB0EA, 0xB9FA, "country"},
      {0xC5E9, 0xCCE5, "body"},
      {0xCA5E, 0xCCE5, "body, the form GB2312 has itself"},
      {0xBEC7, 0xD1A7, "study"},
      {0xAA46, 0xB6AB, "east"},
      {0xAAF9, 0xC3C5, "door"},
      {0xBBA1, 0xCBB5, "speak"},
      {0xC073, 0xC1FA, "dragon"},
      {0xA578, 0xCCA8, "platform"},
      {0xBB4F, 0xCCA8, "platform, traditional form"},
      {0xB8CC, 0xC0EF, "inside, traditional form"},
      {0xA8BD, 0xC0EF, "village, the same GB character"},
      // Unihan semantic variants, a hand-kept few, compatibility forms.
      {0xAFA5, 0xC5DA, "cannon, as its semantic variant"},
      {0xC4F0, 0xCCD9, "rattan, as its semantic variant"},
      {0xA970, 0xC4E3, "you (feminine), as you"},
      {0xABBF, 0xD6B6, "nephew"},
      {0xADC0, 0xB7C2, "imitate"},
      {0xA244, 0xA3A4, "yen sign, as the full-width one"},
      {0xA246, 0xA1E9, "cent sign, as the full-width one"},
      {0xA247, 0xA1EA, "pound sign, as the full-width one"},
  };
  for (const Case& c : cases) {
    // The high byte is the lead, the low byte the trail: 0xA440 asks for (0xA4, 0x40).
    EXPECT_EQ(Hex(Big5ToGb(c.big5 >> 8, c.big5 & 0xFF)), Hex(c.gb)) << Hex(c.big5) << " " << c.what;
  }
}

TEST(Big5ToGbTableTest, RangesWithoutCounterpart) {
  struct Range {
    unsigned first, last;
  };
  // Both ends belong to a range, and codes compare as 16-bit numbers, so C740 lies in the second
  // one although its trail byte is below 0xA1.
  const Range ranges[] = {{0xA3C0, 0xA3FE}, {0xC6A1, 0xC8FE}, {0xF9D6, 0xF9FE}};
  for (const Range& r : ranges) {
    int codes = 0;
    ForEachBig5([&](uint8_t lead, uint8_t trail) {
      unsigned big5 = lead << 8 | trail;
      if (big5 < r.first || big5 > r.last) return;
      ++codes;
      // C6E7 is the one code in these ranges expected to have a GB character.
      GbCode expected = big5 == 0xC6E7 ? GbCode(0xEBCA) : kWhiteSquare;
      EXPECT_EQ(Hex(Big5ToGb(lead, trail)), Hex(expected)) << Hex(big5);
    });
    // A range that the walk never meets would otherwise pass without checking anything.
    EXPECT_GT(codes, 0);
  }
}

TEST(Big5ToGbTableTest, PairsOutsideTheTableGiveTheWhiteSquare) {
  // Each pair misses a bound by one. Big5ToGb has to turn it away before computing an index: by
  // the layout above, (0xA0, 0x40) would be entry -157, ahead of the table.
  EXPECT_EQ(Big5ToGb(0xA4, 0x3F), kWhiteSquare);
  EXPECT_EQ(Big5ToGb(0xA4, 0x7F), kWhiteSquare);
  EXPECT_EQ(Big5ToGb(0xA4, 0xA0), kWhiteSquare);
  EXPECT_EQ(Big5ToGb(0xA4, 0xFF), kWhiteSquare);
  EXPECT_EQ(Big5ToGb(0xA0, 0x40), kWhiteSquare);
  EXPECT_EQ(Big5ToGb(0xFA, 0x40), kWhiteSquare);
}

}  // namespace
}  // namespace tv::tolvane

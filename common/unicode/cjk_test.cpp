/*
 * Checks the Japanese and Korean decoders in two ways. Whole texts go through the at-end decoders
 * and are compared as lists of code points and invalid lengths; codes cut short go to the plain
 * decoders, which have to answer with length 0.
 */
#include "common/unicode/cjk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode/decode_test_support.h"

namespace tv::unicode {
namespace {

using testing::Bytes;

struct Case {
  const char* what;
  std::string bytes;
  std::vector<long> expected;  // code points; -length for an invalid sequence
};

// The line end after 82 has to survive: 0A is no trail byte, so only the lead byte is consumed,
// giving -1 and then the line end.
TEST(CjkTest, ShiftJis) {
  const Case cases[] = {
      {"ASCII, backslash and tilde as themselves", "a\\~", {'a', '\\', '~'}},
      {"hiragana and kanji", "\x82\xA0\x93\xFA\x96\x7B", {0x3042, 0x65E5, 0x672C}},
      {"half-width katakana", "\xB1\xDF", {0xFF71, 0xFF9F}},
      {"an NEC extension", "\x87\x40", {0x2460}},
      {"a lead byte before a line end: the line end kept", "\x82\n", {-1, '\n'}},
      {"bytes that begin nothing", "\x80\xA0\xFD", {-1, -1, -1}},
      {"cut by the end", "a\x82", {'a', -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::DecodeAll(c.bytes, DecodeShiftJisAtEnd), c.expected) << c.what;
  }
}

// A9 A1 gives one -2 because both bytes are in range and only the table entry is empty. 8F B0 x
// gives two separate -1: 8F fails on its third byte, then B0 is read afresh as a lead byte and
// fails on x.
TEST(CjkTest, EucJp) {
  const Case cases[] = {
      {"hiragana and kanji", "\xA4\xA2\xC6\xFC\xCB\xDC", {0x3042, 0x65E5, 0x672C}},
      {"half-width katakana after 8E", "\x8E\xB1", {0xFF71}},
      {"JIS X 0212 after 8F", "\x8F\xB0\xA1", {0x4E02}},
      {"an empty JIS X 0208 code", "\xA9\xA1", {-2}},
      {"8F and a byte that goes on no code", "\x8F\xB0x", {-1, -1, 'x'}},
      {"cut by the end", "\xA4", {-1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::DecodeAll(c.bytes, DecodeEucJpAtEnd), c.expected) << c.what;
  }
}

// 81 41 is the very first place of the table, row 0 and column 0, so it checks both offsets.
TEST(CjkTest, EucKrWithCodePage949) {
  const Case cases[] = {
      {"KS X 1001 hangul and hanja", "\xB0\xA1\xC7\xD1\xEC\xE9", {0xAC00, 0xD55C, 0x4E00}},
      {"a code page 949 extension", "\x81\x41", {0xAC02}},
      {"a lead byte before a line end", "\xB0\n", {-1, '\n'}},
      {"80 and FF begin nothing", "\x80\xFF", {-1, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::DecodeAll(c.bytes, DecodeEucKrAtEnd), c.expected) << c.what;
  }
}

TEST(CjkTest, CodesCutByTheBufferAskForMore) {
  const std::string sjis = "\x93\xFA", euc_jp = "\x8F\xB0\xA1", euc_kr = "\xB0\xA1";
  EXPECT_EQ(DecodeShiftJis(Bytes(sjis), Bytes(sjis) + 1).length, 0);
  // One byte stops at the check for a second byte, two bytes at the separate check for the third
  // that only codes after 8F reach.
  for (size_t have = 1; have < euc_jp.size(); ++have) {
    EXPECT_EQ(DecodeEucJp(Bytes(euc_jp), Bytes(euc_jp) + have).length, 0) << have;
  }
  EXPECT_EQ(DecodeEucKr(Bytes(euc_kr), Bytes(euc_kr) + 1).length, 0);
}

}  // namespace
}  // namespace tv::unicode

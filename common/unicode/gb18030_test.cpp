/*
 * Checks GB18030 decoding on chosen byte sequences, then checks encoder and decoder against each
 * other over the whole Unicode range. The sequences sit on the edges of the code ranges and on
 * broken codes, where it matters how many bytes are consumed.
 */
#include "common/unicode/gb18030.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode/decode_test_support.h"

namespace tv::unicode {
namespace {

using testing::Bytes;

std::vector<long> DecodeAll(const std::string& text) {
  return testing::DecodeAll(text, DecodeGb18030AtEnd);
}

TEST(Gb18030Test, DecodesOneTwoAndFourByteCodes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<long> expected;
  };
  // In the broken codes only the lead byte is lost, and what follows is decoded afresh. So 81 30
  // 81 41 gives -1, then the digit 0, and then 81 41 as a two-byte code of its own.
  const Case cases[] = {
      {"ASCII", "a~\n", {'a', '~', '\n'}},
      {"GB2312 characters", "\xD6\xD0\xCE\xC4", {0x4E2D, 0x6587}},
      {"GBK beyond GB2312", "\x81\x40\xFE\x4F", {0x4E02, 0xFA29}},
      {"euro sign", "\xA2\xE3", {0x20AC}},
      {"middle dot and em dash as GB18030 charts them", "\xA1\xA4\xA1\xAA", {0xB7, 0x2014}},
      {"first and last four-byte BMP codes", "\x81\x30\x81\x30\x84\x31\xA4\x39", {0x80, 0xFFFF}},
      {"a four-byte hangul syllable", "\x83\x30\xE1\x31", {0xBB74}},
      {"first and last supplementary codes",
       "\x90\x30\x81\x30\xE3\x32\x9A\x35",
       {0x10000, 0x10FFFF}},
      {"after the last supplementary code", "\xE3\x32\x9A\x36", {-4}},
      {"between the two four-byte ranges", "\x84\x31\xA5\x30", {-4}},
      {"80 is the euro sign of GBK, FF begins nothing",
       "\x80\xFF"
       "a",
       {0x20AC, -1, 'a'}},
      {"a lead byte before a line end", "\xD6\n", {-1, '\n'}},
      // A lead byte and a digit that make no four-byte code lose no digit.
      {"a lead byte and a digit before a line end", "\x81\x30\n", {-1, '0', '\n'}},
      {"a lead byte and digits", "\x81\x32\x30\x32", {-1, '2', '0', '2'}},
      {"a lead byte, a digit and a letter", "\x81\x30\x5A", {-1, '0', 'Z'}},
      {"a bad fourth byte", "\x81\x30\x81\x41", {-1, '0', 0x4E04}},
      {"cut by the end", "a\x81\x30\x81", {'a', -1, '0', -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.expected) << c.what;
}

TEST(Gb18030Test, CodeCutByTheBufferAsksForMore) {
  const std::string text = "\x90\x30\x81\x30";
  // One, two and three bytes each stop at a different length check in the decoder.
  for (size_t have = 1; have < text.size(); ++have) {
    EXPECT_EQ(DecodeGb18030(Bytes(text), Bytes(text) + have).length, 0) << have;
  }
}

TEST(Gb18030Test, EveryCodePointRoundTrips) {
  std::string text;
  int without_code = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    text.clear();
    if (!AppendGb18030(c, text)) {
      // Only the private-use area may lack codes; a failure of the encoder anywhere else ends the
      // test at once.
      ASSERT_TRUE(c >= 0xE000 && c <= 0xF8FF) << std::hex << uint32_t{c};
      ++without_code;
      continue;
    }
    const Decoded d = DecodeGb18030(Bytes(text), Bytes(text) + text.size());
    // Comparing the length as well shows that the decoder took all the bytes written, not just a
    // prefix that happens to give the same character.
    ASSERT_TRUE(d.valid && d.code == c && d.length == text.size()) << std::hex << uint32_t{c};
  }
  // The bound keeps a wider loss inside the private-use area from passing unnoticed.
  EXPECT_LT(without_code, 40);
}

}  // namespace
}  // namespace tv::unicode

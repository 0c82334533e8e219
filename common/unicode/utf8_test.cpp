/*
 * Checks the UTF-8 decoder on valid, malformed and cut sequences, then round-trips the code points
 * through the encoder. In the expected lists a positive number is a code point and a negative one
 * an invalid sequence of that many bytes, so -3 means one substitute that took three bytes.
 */
#include "common/unicode/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode/decode_test_support.h"

namespace tv::unicode {
namespace {

using testing::Bytes;

std::vector<long> DecodeAll(const std::string& text) {
  return testing::DecodeAll(text, DecodeUtf8AtEnd);
}

TEST(Utf8Test, DecodesStrictlyOneSubstitutePerInvalidSequence) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<long> expected;
  };
  // Some literals are split in two because a hex escape takes every hex digit after it: written
  // together, \xAF and A would be read as one escape.
  const Case cases[] = {
      {"ASCII", "A\n~", {'A', '\n', '~'}},
      {"two, three and four bytes",
       "\xC3\xA9\xE4\xB8\xAD\xF0\xA0\x80\x80",
       {0xE9, 0x4E2D, 0x20000}},
      {"the largest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"a real U+FFFD", "\xEF\xBF\xBD", {0xFFFD}},
      {"overlong two bytes",
       "\xC0\xAF"
       "A",
       {-2, 'A'}},
      {"overlong three bytes", "\xE0\x80\xAF", {-3}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", {-4}},
      {"surrogate",
       "\xED\xA0\x80"
       "b",
       {-3, 'b'}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {-4}},
      {"lead byte F5", "\xF5\x80\x80\x80", {-4}},
      {"stray continuation bytes", "\x80\xBF", {-1, -1}},
      {"bytes that begin nothing", "\xF8\xFF", {-1, -1}},
      {"cut by ASCII: the line end stays", "\xE4\xB8\n", {-2, '\n'}},
      {"cut by another lead byte", "\xE4\xE4\xB8\xAD", {-1, 0x4E2D}},
      {"cut by the end", "a\xF0\xA0\x80", {'a', -3}},
      {"Latin-1 text", "caf\xE9!", {'c', 'a', 'f', -1, '!'}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.expected) << c.what;
}

TEST(Utf8Test, SequenceCutByTheBufferAsksForMore) {
  const std::string text = "\xF0\xA0\x80\x80";
  // The prefixes of one, two and three bytes are all valid so far, so none may be reported as
  // invalid.
  for (size_t have = 1; have < text.size(); ++have) {
    EXPECT_EQ(DecodeUtf8(Bytes(text), Bytes(text) + have).length, 0) << have;
  }
  // An invalid byte is known at once.
  const std::string bad = "\xE4\x41";
  // Two of the three announced bytes are there, but 41 is no continuation byte, so more input
  // could not help and the answer is 1, not 0.
  EXPECT_EQ(DecodeUtf8(Bytes(bad), Bytes(bad) + 2).length, 1);
}

TEST(Utf8Test, EveryCodePointRoundTrips) {
  std::string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates cannot round-trip, since AppendUtf8 replaces them with U+FFFD.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    text.clear();
    AppendUtf8(c, text);
    const Decoded d = DecodeUtf8(Bytes(text), Bytes(text) + text.size());
    ASSERT_TRUE(d.valid && d.code == c && d.length == text.size()) << std::hex << uint32_t{c};
  }
  text.clear();
  AppendUtf8(0xD800, text);
  EXPECT_EQ(text, "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tv::unicode

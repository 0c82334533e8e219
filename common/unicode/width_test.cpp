/*
 * Checks column widths against a table of sample characters. The first five cases are settled by
 * the direct tests at the start of DisplayWidth, while those from U+0300 up go through the run
 * table.
 */
#include "common/unicode/width.h"

#include <gtest/gtest.h>

namespace tv::unicode {
namespace {

TEST(WidthTest, ColumnsOfCharacters) {
  struct Case {
    char32_t code;
    int width;
    const char* what;
  };
  const Case cases[] = {
      {'A', 1, "ASCII"},
      {0x0A, 0, "control"},
      {0x85, 0, "C1 control"},
      {0xAD, 0, "soft hyphen"},
      {0xE9, 1, "e with acute"},
      {0x03B1, 1, "Greek (ambiguous: narrow)"},
      {0x2500, 1, "box drawing (ambiguous: narrow)"},
      {0x0301, 0, "combining acute"},
      {0x200B, 0, "zero-width space"},
      {0xFE0F, 0, "variation selector"},
      {0xFEFF, 0, "byte-order mark inside the text"},
      {0x1161, 0, "conjoining hangul vowel"},
      {0x4E2D, 2, "ideograph"},
      {0x3042, 2, "hiragana"},
      {0xD55C, 2, "hangul syllable"},
      {0x3000, 2, "ideographic space"},
      {0xFF21, 2, "full-width A"},
      {0xFF71, 1, "half-width katakana"},
      {0x20000, 2, "Extension B"},
      {0x1F600, 2, "emoji"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the label tells
  // which character failed.
  for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.code), c.width) << c.what;
}

}  // namespace
}  // namespace tv::unicode

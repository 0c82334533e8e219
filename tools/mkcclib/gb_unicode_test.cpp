/*
 * Checks the GB2312 table by its character count and known positions, and passes each sample text
 * to both the hex parser and the UTF-8 lookup to see which accepts it.
 */
#include "tools/mkcclib/gb_unicode.h"

#include <gtest/gtest.h>

#include "common/font_format/gb_font_layout.h"

namespace tv::mkcclib {
namespace {

TEST(GbUnicodeTable, HoldsTheAssignedCharactersOfRows1To87) {
  tv::Expected<GbUnicodeTable> table = GbUnicodeTable::Build();
  // A failed build must end the test here, because the checks below dereference the table.
  ASSERT_TRUE(table.ok()) << table.error();
  EXPECT_EQ(table->AssignedCount(), font_format::kAssignedCharacters);
  EXPECT_EQ(table->At(1, 1), U'\u3000');    // ideographic space
  EXPECT_EQ(table->At(1, 3), U'\u3002');    // 。
  EXPECT_EQ(table->At(16, 1), U'\u554A');   // 啊
  // Row and cell are the code's bytes less 0xA0: for 0xD6D0, 0xD6 gives 54 and 0xD0 gives 48.
  EXPECT_EQ(table->At(54, 48), U'\u4E2D');  // 中
  EXPECT_EQ(table->At(87, 94), U'\u9F44');
  EXPECT_EQ(table->At(2, 1), 0u);  // unassigned
  for (int row = font_format::kSkippedFirstRow; row <= font_format::kSkippedLastRow; ++row) {
    for (int cell = 1; cell <= font_format::kCellsPerRow; ++cell)
      EXPECT_EQ(table->At(row, cell), 0u);
  }
}

TEST(GbCodes, TypedAsHexOrAsTheCharacter) {
  struct Case {
    const char* text;
    bool hex_ok;
    bool utf8_ok;
    uint8_t row_byte, cell_byte;
  };
  // A0A1 fails because its row byte is below 0xA1, D6 and D6D0x by their length.
  const Case cases[] = {
      {"D6D0", true, false, 0xD6, 0xD0}, {"b0a1", true, false, 0xB0, 0xA1},
      {"中", false, true, 0xD6, 0xD0},   {"。", false, true, 0xA1, 0xA3},
      {"A0A1", false, false, 0, 0},      {"D6", false, false, 0, 0},
      {"D6D0x", false, false, 0, 0},     {"A", false, false, 0, 0},
      {"中国", false, false, 0, 0},      {"\xe2\x82\xac", false, false, 0, 0},  // € not in GB
  };
  for (const Case& c : cases) {
    std::optional<GbPosition> hex = ParseGbHex(c.text);
    std::optional<GbPosition> utf8 = Utf8CharacterToGb(c.text);
    EXPECT_EQ(hex.has_value(), c.hex_ok) << c.text;
    EXPECT_EQ(utf8.has_value(), c.utf8_ok) << c.text;
    // No sample is accepted both ways, so the preference for hex hides nothing; rejected samples
    // skip the byte comparison.
    std::optional<GbPosition> got = hex ? hex : utf8;
    if (got) {
      EXPECT_EQ(got->row_byte, c.row_byte) << c.text;
      EXPECT_EQ(got->cell_byte, c.cell_byte) << c.text;
    }
  }
}

}  // namespace
}  // namespace tv::mkcclib

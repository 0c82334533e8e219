/*
 * Checks the GB2312 layout arithmetic in both directions: from row and cell to record index, and
 * from the records' size back to glyph size and row choice.
 */
#include "common/font_format/gb_font_layout.h"

#include <gtest/gtest.h>

namespace tv::font_format {
namespace {

TEST(GbFontLayout, RecordIndexWithAndWithoutRows10To15) {
  struct Case {
    int row, cell;
    bool skip;
    std::optional<int> index;
  };
  // With rows 10..15 left out, row 16 follows row 9 directly: (16 - 1 - 6) * 94 = 846, one past
  // the 845 of row 9, cell 94.
  const Case cases[] = {
      {1, 1, false, 0},      {16, 1, false, 1410}, {16, 1, true, 846}, {9, 94, true, 845},
      {87, 94, false, 8177}, {87, 94, true, 7613}, {10, 1, true, {}},  {12, 5, false, 11 * 94 + 4},
      {88, 1, false, {}},    {1, 95, false, {}},   {0, 1, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordIndex(c.row, c.cell, c.skip), c.index) << c.row << "/" << c.cell << c.skip;
  }
}

TEST(GbFontLayout, ShapeOfTheFileSizesWritten) {
  for (int size : {16, 24, 48}) {
    for (bool skip : {false, true}) {
      std::optional<FileShape> shape = ShapeOfSize(RecordsBytes(size, skip));
      ASSERT_TRUE(shape);
      EXPECT_EQ(shape->size, size);
      EXPECT_EQ(shape->skip_rows, skip);
    }
  }
  EXPECT_EQ(RecordsBytes(24, false), 588816);
  EXPECT_EQ(RecordsBytes(48, true), 2192832);
  EXPECT_FALSE(ShapeOfSize(588815));
}

}  // namespace
}  // namespace tv::font_format

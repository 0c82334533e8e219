// LINEBREAK=RULES as the printer draws it: gpcl6 at 300 dpi. A full line
// followed by a closing mark prints the mark past the line's end, in the
// right margin, whole on the sheet; the next line begins with the
// character after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/font_format/glyph_record.h"
#include "tests/support/render.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using tv::test::PbmImage;
using tv::test::ReadFile;
using tv::test::WriteFile;

// True when the page shows the 24-dot record of `code` doubled into a
// 48-dot cell with its top left corner at (x, y), give or take a row.
bool CellShows(const PbmImage& page, int x, int y, uint16_t code) {
  const std::string record = tv::test::SyntheticFontRecord(code, 24, 0);
  const auto* dots = reinterpret_cast<const uint8_t*>(record.data());
  for (int dy = -1; dy <= 1; ++dy) {
    bool same = true;
    for (int r = 0; r < 48 && same; ++r) {
      for (int c = 0; c < 48 && same; ++c) {
        same = page.Black(x + c, y + dy + r) == tv::font_format::DotAt(dots, 24, c / 2, r / 2);
      }
    }
    if (same) return true;
  }
  return false;
}

TEST(LineBreakRender, AClosingMarkHangsInTheRightMargin) {
  TV_REQUIRE_GPCL6();
  tv::test::ScratchDir scratch("tv_line_break");
  const fs::path dir = scratch.path();
  WriteFile(dir / "FONT.24", tv::test::SyntheticFontFile(24, false));
  // 42 characters fill the 84 bytes of a line; then a full stop and one
  // character more.
  std::string text;
  for (int i = 0; i < 42; ++i) text += "\xB0\xA1";
  text += "\xA1\xA3\xB0\xA2\r\n";
  WriteFile(dir / "DOC.GB", text);
  WriteFile(dir / "TOLVANE.CFG", "OUTPUT=OUT.PCL\nGLIMRA=FONT.24\nLINEBREAK=RULES\n");
  const std::string run =
      "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' DOC.GB </dev/null >console.txt 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
  const std::vector<std::string> pages =
      tv::test::RenderPages((dir / "OUT.PCL").string(), (dir / "pages").string());
  ASSERT_EQ(pages.size(), 1u);
  const PbmImage page = PbmImage::Parse(pages[0]);
  // The first line's cells from 229 on, 50 dots apart, 214 dots down (the
  // top margin's 250 less the cell's 36 above the baseline); the next line
  // 62.5 dots lower.
  EXPECT_TRUE(CellShows(page, 229, 214, 0xB0A1));
  EXPECT_TRUE(CellShows(page, 229 + 41 * 50, 214, 0xB0A1));
  EXPECT_TRUE(CellShows(page, 229 + 42 * 50, 214, 0xA1A3)) << "the full stop does not hang";
  EXPECT_LT(229 + 43 * 50, page.width - 75);  // inside the printer's page
  EXPECT_TRUE(CellShows(page, 229, 276, 0xB0A2)) << "the next line does not begin after it";
}

}  // namespace

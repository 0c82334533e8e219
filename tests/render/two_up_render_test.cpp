// Two pages a sheet (NUP=2) as the printer draws them: gpcl6 at 300 and
// 600 dpi. Each page is its own portrait page at half size, side by side on
// a landscape sheet: its 24-dot glyphs as they are (each cell the record,
// not doubled, turned with the sheet), the same place in each half, and an
// odd last page leaves the second half white.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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

// True when the sheet shows the 24-dot record, each dot `scale` x `scale`
// device dots, turned a quarter counter-clockwise, with its top left corner
// at (x, y).
bool SmallTurnedCellShows(const PbmImage& page, int x, int y, const uint8_t* record, int scale) {
  const int side = 24 * scale;
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      const int u = (side - 1 - r) / scale, v = c / scale;
      if (page.Black(x + c, y + r) != tv::font_format::DotAt(record, 24, u, v)) return false;
    }
  }
  return true;
}

// Every place on the sheet (within the box) that shows the record.
std::vector<std::pair<int, int>> Find(const PbmImage& page, const std::string& record, int scale,
                                      int x0, int y0, int x1, int y1) {
  std::vector<std::pair<int, int>> found;
  const auto* dots = reinterpret_cast<const uint8_t*>(record.data());
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (SmallTurnedCellShows(page, x, y, dots, scale)) found.emplace_back(x, y);
    }
  }
  return found;
}

TEST(TwoUpRender, PagesAtHalfSizeSideBySide) {
  TV_REQUIRE_GPCL6();
  tv::test::ScratchDir scratch("tv_two_up");
  const fs::path dir = scratch.path();
  WriteFile(dir / "FONT.24", tv::test::SyntheticFontFile(24, false));
  // Three pages: the first two alike, the third alone on its sheet.
  WriteFile(dir / "JOB.TXT", "\xB0\xA1\xB0\xA2\f\xB0\xA1\xB0\xA2\f\xB0\xA3\r\n");
  WriteFile(dir / "TOLVANE.CFG", "OUTPUT=JOB.PCL\nGLIMRA=FONT.24\nNUP=2\nPAGENUM=OFF\n");
  const std::string run =
      "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' JOB.TXT </dev/null >console.txt 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
  EXPECT_NE(ReadFile(dir / "console.txt").find("(3 pages"), std::string::npos)
      << ReadFile(dir / "console.txt");

  const std::string first = tv::test::SyntheticFontRecord(0xB0A1, 24, 0);
  const std::string second = tv::test::SyntheticFontRecord(0xB0A2, 24, 0);
  const std::string third = tv::test::SyntheticFontRecord(0xB0A3, 24, 0);
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(300 * scale);
    const auto sheets =
        tv::test::RenderPages((dir / "JOB.PCL").string(),
                              (dir / ("pages" + std::to_string(scale))).string(), 300 * scale);
    ASSERT_EQ(sheets.size(), 2u);
    const PbmImage one = PbmImage::Parse(sheets[0]);
    const PbmImage two = PbmImage::Parse(sheets[1]);
    ASSERT_EQ(one.width, 2550 * scale);
    // On its own portrait sheet the first cell's corner lies at (229, 214)
    // (the logical page 75 dots in, the margin 150, the glyph 4 right of
    // the cursor; the top margin 150 + 100, the cell 36 above the
    // baseline). At half size, centred in the left half of the landscape
    // sheet (a corner at (187.5, 450)), it is at (302, 557) across the
    // sheet; the sheet's left half is the bottom of the portrait raster.
    const int s = scale;
    const auto firsts = Find(one, first, s, 500 * s, 2900 * s, 620 * s, 3040 * s);
    ASSERT_EQ(firsts.size(), 1u) << "the first page's first cell is not where its page puts it";
    const auto [x, y] = firsts[0];
    EXPECT_NEAR(x, 557 * s, 2 * s);
    EXPECT_NEAR(y, (3300 - 302 - 24) * s, 2 * s);
    // The next character 25 dots on (12 characters to the inch, two bytes
    // each, at half size); the second page the same, half a sheet on.
    EXPECT_TRUE(SmallTurnedCellShows(one, x, y - 25 * s,
                                     reinterpret_cast<const uint8_t*>(second.data()), s));
    EXPECT_TRUE(SmallTurnedCellShows(one, x, y - 1650 * s,
                                     reinterpret_cast<const uint8_t*>(first.data()), s));
    EXPECT_TRUE(SmallTurnedCellShows(one, x, y - 1675 * s,
                                     reinterpret_cast<const uint8_t*>(second.data()), s));
    // The third page alone: its cell in the first half, the second white.
    EXPECT_TRUE(SmallTurnedCellShows(two, x, y, reinterpret_cast<const uint8_t*>(third.data()), s));
    EXPECT_TRUE(two.InkBox(0, 0, two.width, 1650 * s).empty());
  }
}

// On A4 the halves are those of the A4 sheet: each page at half size is
// centred in its half of the landscape A4 sheet, the second half a sheet's
// half (1754 dots) on.
TEST(TwoUpRender, HalvesFollowThePaper) {
  TV_REQUIRE_GPCL6();
  tv::test::ScratchDir scratch("tv_two_up_a4");
  const fs::path dir = scratch.path();
  WriteFile(dir / "FONT.24", tv::test::SyntheticFontFile(24, false));
  WriteFile(dir / "JOB.TXT", "\xB0\xA1\f\xB0\xA1\r\n");
  WriteFile(dir / "TOLVANE.CFG",
            "OUTPUT=JOB.PCL\nGLIMRA=FONT.24\nNUP=2\nPAGENUM=OFF\nPAPERSIZE=A4\n");
  const std::string run =
      "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' JOB.TXT </dev/null >console.txt 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
  const auto sheets = tv::test::RenderPages((dir / "JOB.PCL").string(), (dir / "pages").string());
  ASSERT_EQ(sheets.size(), 1u);
  const PbmImage sheet = PbmImage::Parse(sheets[0]);
  ASSERT_EQ(sheet.width, 2480);
  const std::string first = tv::test::SyntheticFontRecord(0xB0A1, 24, 0);
  // On its own A4 sheet the cell's corner is at (225, 214) (the logical
  // page 71 dots in); the half-size page's corner on the landscape sheet is
  // at (257, 363), so the cell is at (369.5, 470) across the sheet: column
  // 470, row 3508 - 369.5 - 24 of the portrait raster.
  const auto found = Find(sheet, first, 1, 400, 1200, 540, 3300);
  ASSERT_EQ(found.size(), 2u) << "not one cell in each half";
  EXPECT_NEAR(found[1].first, 470, 3);
  EXPECT_NEAR(found[1].second, 3508 - 370 - 24, 3);
  EXPECT_EQ(found[1].second - found[0].second, 1754);
}

}  // namespace

// Landscape pages as the printer draws them: jobs printed by the built
// tolvane with ORIENTATION=LANDSCAPE are drawn by gpcl6, at 300 and at 600
// dpi; every Chinese cell must be the font's record turned a quarter
// counter-clockwise (the page's top is the sheet's left edge), at the place
// the cursor gives it, and the landscape lines must fit the sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/font_format/glyph_record.h"
#include "tests/support/render.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

namespace fs = std::filesystem;
using tv::test::PbmImage;
using tv::test::ReadFile;
using tv::test::WriteFile;

class LandscapeRender : public ::testing::Test {
 protected:
  void SetUp() override { TV_REQUIRE_GPCL6(); }

  // Prints `text` with the synthetic 24-dot font and `config`; returns the
  // PCL.
  std::string Print(const std::string& name, const std::string& text, const std::string& config) {
    const fs::path dir = scratch_.path() + "/" + name;
    fs::create_directories(dir);
    WriteFile(dir / "FONT.24", tv::test::SyntheticFontFile(24, false));
    WriteFile(dir / "JOB.TXT", text);
    WriteFile(dir / "TOLVANE.CFG", "OUTPUT=JOB.PCL\nGLIMRA=FONT.24\n" + config);
    const std::string run =
        "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' JOB.TXT </dev/null >console.txt 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
    return (dir / "JOB.PCL").string();
  }

  tv::test::ScratchDir scratch_{"tv_landscape"};
};

// True when the sheet shows the 24-dot `record` of the upright glyph,
// doubled to the 48-dot cell and each dot `scale` x `scale` device dots,
// turned a quarter counter-clockwise, with its top left corner at (x, y).
bool TurnedCellShows(const PbmImage& page, int x, int y, const uint8_t* record, int scale) {
  const int side = 48 * scale;
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      // The dot (c, r) of the turned cell is the upright one at
      // (side-1-r, c).
      const int u = (side - 1 - r) / scale / 2, v = c / scale / 2;
      if (page.Black(x + c, y + r) != tv::font_format::DotAt(record, 24, u, v)) return false;
    }
  }
  return true;
}

TEST_F(LandscapeRender, EachCellIsTheRecordTurnedWhereTheCursorPutsIt) {
  // Characters at several columns and lines, ASCII between them.
  const std::string text =
      "\xB0\xA1\xB0\xA2 AB \xB0\xA3\r\n"
      "\r\n"
      "  \xB0\xA4x\xB1\xA1\xD6\xD0\r\n"
      "\xF7\xFE\r\n";
  const std::string pcl = Print("cells", text, "ORIENTATION=LANDSCAPE\n");
  tv::pcl2png::PclDecoder decoder(
      [](const tv::pcl2png::Glyph48& g) { return tv::test::IdentifySyntheticGlyph(g, 24, 0); });
  decoder.Decode(ReadFile(pcl));
  EXPECT_EQ(decoder.errors(), std::vector<std::string>{});
  EXPECT_TRUE(decoder.landscape());
  ASSERT_EQ(decoder.pages().size(), 1u);
  const tv::pcl2png::DecodedPage& decoded = decoder.pages()[0];
  std::vector<tv::pcl2png::PrintedMark> cells;
  for (const auto& mark : decoded.marks) {
    if (mark.chinese) cells.push_back(mark);
  }
  ASSERT_EQ(cells.size(), 7u);
  const std::vector<uint16_t> codes = {0xB0A1, 0xB0A2, 0xB0A3, 0xB0A4, 0xB1A1, 0xD6D0, 0xF7FE};

  for (const int dpi : {300, 600}) {
    SCOPED_TRACE(dpi);
    const int scale = dpi / 300;
    const auto pages =
        tv::test::RenderPages(pcl, scratch_.path() + "/pages" + std::to_string(dpi), dpi);
    ASSERT_EQ(pages.size(), 1u);
    const PbmImage page = PbmImage::Parse(pages[0]);
    ASSERT_EQ(page.width, 2550 * scale);  // the sheet stays portrait
    ASSERT_EQ(page.height, 3300 * scale);
    // The page's x runs up the sheet from its bottom, its y across from the
    // left edge: a cell at cursor (x, y) lies at (y + across, along - x)
    // on the sheet. Found from the first cell, then held for every other.
    const std::string first = tv::test::SyntheticFontRecord(codes[0], 24, 0);
    const auto* first_record = reinterpret_cast<const uint8_t*>(first.data());
    int across = -1, along = -1;
    const int cx = cells[0].y * scale, cy = (3300 - cells[0].x) * scale;
    for (int dy = -150 * scale; dy < 0 && across < 0; ++dy) {
      for (int dx = -60 * scale; dx < 220 * scale && across < 0; ++dx) {
        if (TurnedCellShows(page, cx + dx, cy + dy, first_record, scale)) {
          across = cx + dx - cells[0].y * scale;
          along = cy + dy + cells[0].x * scale;
        }
      }
    }
    ASSERT_GE(across, 0) << "the first character's turned glyph is not on the sheet";
    // The logical page's top margin (150 dots) plus the cell's place above
    // the baseline (36); its left edge 60 dots in from the sheet's bottom
    // edge, and the cell 4 dots right of the cursor, 48 wide.
    EXPECT_EQ(across, (150 - 36) * scale);
    EXPECT_EQ(along, (3300 - 60 - 4 - 48) * scale);
    // Lines fall 62.5 dots apart: a cell may lie a device dot off the
    // whole dots of the cursor.
    for (size_t i = 0; i < cells.size(); ++i) {
      const std::string record = tv::test::SyntheticFontRecord(codes[i], 24, 0);
      const auto* dots = reinterpret_cast<const uint8_t*>(record.data());
      const int x = cells[i].y * scale + across, y = along - cells[i].x * scale;
      bool shown = false;
      for (int d = -1; d <= 1 && !shown; ++d) shown = TurnedCellShows(page, x + d, y, dots, scale);
      EXPECT_TRUE(shown) << "cell " << i << " code " << std::hex << codes[i];
    }
  }
}

// The landscape defaults: 32 lines of 114 bytes a page, each page on one
// sheet, every line whole inside the paper's printable area.
TEST_F(LandscapeRender, FullLinesAndPagesFitTheLandscapeSheet) {
  std::string text;  // 70 lines of 114 bytes, cut by the line width
  for (int i = 0; i < 70 * 57; ++i) text += "\xB0\xA1";
  const std::string pcl = Print("full", text, "ORIENTATION=LANDSCAPE\n");
  tv::pcl2png::PclDecoder decoder;
  decoder.Decode(ReadFile(pcl));
  ASSERT_EQ(decoder.pages().size(), 3u);                 // 32 + 32 + 6 lines
  EXPECT_EQ(decoder.pages()[0].lines.size(), 32u + 2u);  // with the page number below
  EXPECT_EQ(decoder.pages()[0].lines[0].size(), 114u);
  const auto pages = tv::test::RenderPages(pcl, scratch_.path() + "/pages");
  ASSERT_EQ(pages.size(), 3u);
  for (const std::string& pbm : pages) {
    const PbmImage page = PbmImage::Parse(pbm);
    const PbmImage::Box ink = page.InkBox();
    ASSERT_FALSE(ink.empty());
    // A quarter inch from every edge of the sheet at least.
    EXPECT_GE(ink.x0, 75);
    EXPECT_GE(ink.y0, 75);
    EXPECT_LE(ink.x1, page.width - 75);
    EXPECT_LE(ink.y1, page.height - 75);
  }
}

}  // namespace

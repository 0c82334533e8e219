// The header (HEADER=ON) as the printer draws it: gpcl6 at 300 dpi. The
// document's name in the font's glyphs (a Chinese name in Chinese), the
// date and "page N of M" one line above the text, and the text itself
// exactly where it is without the header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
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

// True when the page shows the 24-dot record doubled into a 48-dot cell
// with its top left corner at (x, y).
bool CellShows(const PbmImage& page, int x, int y, const std::string& record) {
  const auto* dots = reinterpret_cast<const uint8_t*>(record.data());
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 48; ++c) {
      if (page.Black(x + c, y + r) != tv::font_format::DotAt(dots, 24, c / 2, r / 2)) return false;
    }
  }
  return true;
}

TEST(HeaderRender, NameDateAndPageAboveTheTextThatStaysPut) {
  TV_REQUIRE_GPCL6();
  tv::test::ScratchDir scratch("tv_header");
  const fs::path dir = scratch.path();
  WriteFile(dir / "FONT.24", tv::test::SyntheticFontFile(24, false));
  // A name in Chinese (UTF-8, as names on the system are): 会议.txt.
  const std::string name = "\xE4\xBC\x9A\xE8\xAE\xAE.txt";
  std::string text;
  for (int i = 0; i < 50; ++i) text += "\xB0\xA1 line\r\n";  // two pages
  WriteFile(dir / name, text);
  std::vector<PbmImage> with, without;
  for (const bool header : {true, false}) {
    const std::string out = header ? "WITH.PCL" : "WITHOUT.PCL";
    WriteFile(dir / "TOLVANE.CFG",
              "OUTPUT=" + out + "\nGLIMRA=FONT.24\nHEADER=" + (header ? "ON" : "OFF") + "\n");
    const std::string run = "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' '" + name +
                            "' </dev/null >console.txt 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
    for (const std::string& pbm :
         tv::test::RenderPages((dir / out).string(), (dir / (out + ".pages")).string())) {
      (header ? with : without).push_back(PbmImage::Parse(pbm));
    }
  }
  ASSERT_EQ(with.size(), 2u);
  ASSERT_EQ(without.size(), 2u);
  const std::string pcl = ReadFile(dir / "WITH.PCL");
  EXPECT_NE(pcl.find("page 1 of 2"), std::string::npos);
  EXPECT_NE(pcl.find("page 2 of 2"), std::string::npos);
  EXPECT_TRUE(std::regex_search(pcl, std::regex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]")));
  for (size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p + 1);
    // Below the header's line the page is the page without it, dot for dot.
    const size_t row = static_cast<size_t>((with[p].width + 7) / 8);
    const size_t text_rows = with[p].data + 205 * row;
    EXPECT_TRUE(with[p].bytes.compare(text_rows, std::string::npos, without[p].bytes, text_rows,
                                      std::string::npos) == 0)
        << "the text moved";
    EXPECT_TRUE(without[p].InkBox(0, 0, without[p].width, 205).empty());
    // The name's first glyph, at the left margin a line (63 dots) above the
    // first line of text: the logical page 75 dots in, the margin 150, the
    // cell 4 to the right of the cursor; the top margin 150 + 100 - 63, the
    // cell 36 above the baseline.
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy) {
      found = CellShows(with[p], 229, 151 + dy, tv::test::SyntheticFontRecord(0xBBE1, 24, 0));
    }
    EXPECT_TRUE(found) << "the name's first glyph is not in the header";
    EXPECT_TRUE(CellShows(with[p], 229 + 50, 151, tv::test::SyntheticFontRecord(0xD2E9, 24, 0)) ||
                CellShows(with[p], 229 + 50, 150, tv::test::SyntheticFontRecord(0xD2E9, 24, 0)) ||
                CellShows(with[p], 229 + 50, 152, tv::test::SyntheticFontRecord(0xD2E9, 24, 0)));
  }
}

}  // namespace

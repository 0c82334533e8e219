// A 96-dot font file on landscape sheets at 600 dpi, drawn by gpcl6 at
// 600 dpi: a landscape page shows each character's 96-dot record turned a
// quarter counter-clockwise, and two pages to a sheet show it halved to 48
// dots, each at the place the 300-dpi layout gives its cell (twice its
// 300-dpi coordinates), with COMPRESS off and on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/font_format/glyph_record.h"
#include "common/font_format/unicode_font.h"
#include "tests/support/render.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

namespace fs = std::filesystem;
using tv::test::PbmImage;
using tv::test::ReadFile;
using tv::test::WriteFile;

// The ideographs of the jobs: 一 二 三 四 五 六.
const std::vector<char32_t> kIdeographs = {0x4E00, 0x4E09, 0x4E8C, 0x4E94, 0x516D, 0x56DB};

// A record of 96 x 96 dots seeded by the code point: strokes for some (they
// compress), noise for the others, so that no cell passes for another's.
std::vector<uint8_t> FineRecord(char32_t c) { return tv::test::FineNoiseRecord(c, 2, 11); }

std::string FineFont() {
  // The white square too, for characters not in the font.
  std::vector<char32_t> points = {0x25A1};
  points.insert(points.end(), kIdeographs.begin(), kIdeographs.end());
  return tv::test::FineUnicodeFontFile(points, FineRecord);
}

// True when the sheet shows the square `record` of `n` dots, turned a
// quarter counter-clockwise, with its top left corner at (x, y).
bool TurnedShows(const PbmImage& page, int x, int y, const uint8_t* record, int n) {
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      if (page.Black(x + c, y + r) != tv::font_format::DotAt(record, n, n - 1 - r, c)) return false;
    }
  }
  return true;
}

// As TurnedShows, anywhere within a 600-dpi dot of (x, y): the 300-dpi
// cursor's half dots are rounded either way.
bool TurnedShowsNear(const PbmImage& page, int x, int y, const uint8_t* record, int n) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (TurnedShows(page, x + dx, y + dy, record, n)) return true;
    }
  }
  return false;
}

class FineLayoutRender : public ::testing::Test {
 protected:
  void SetUp() override {
    TV_REQUIRE_GPCL6();
    WriteFile(fs::path(scratch_.path()) / "FONTU.96", FineFont());
  }

  // Prints `text` (UTF-8) with the 96-dot font and `config`; returns the
  // PCL file.
  std::string Print(const std::string& name, const std::string& text, const std::string& config) {
    const fs::path dir = fs::path(scratch_.path()) / name;
    fs::create_directories(dir);
    WriteFile(dir / "JOB.TXT", text);
    WriteFile(dir / "TOLVANE.CFG", "OUTPUT=JOB.PCL\nGLIMRA=../FONTU.96\nENCODING=UTF8\n" + config);
    const std::string run =
        "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' JOB.TXT </dev/null >console.txt 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
    return (dir / "JOB.PCL").string();
  }

  PbmImage RenderOne(const std::string& pcl, const std::string& name, size_t page = 0) {
    const auto pages = tv::test::RenderPages(pcl, scratch_.path() + "/" + name, 600);
    EXPECT_GT(pages.size(), page);
    return pages.size() > page ? PbmImage::Parse(pages[page]) : PbmImage{};
  }

  tv::test::ScratchDir scratch_{"tv_fine_layout"};
};

TEST_F(FineLayoutRender, LandscapeCellsAreTheRecordsTurnedWhereThe300DpiLayoutPutsThem) {
  // Characters at several columns and lines, ASCII between them.
  const std::string text =
      "\u4E00\u4E8C AB \u4E09\n"
      "\n"
      "  \u56DBx\u4E94\u516D\n";
  // The cells' cursor places, from the same job in 300-dpi soft fonts.
  tv::pcl2png::PclDecoder decoder;
  decoder.Decode(ReadFile(Print("l300", text, "ORIENTATION=LANDSCAPE\nRESOLUTION=300\n")));
  ASSERT_EQ(decoder.errors(), std::vector<std::string>{});
  ASSERT_EQ(decoder.pages().size(), 1u);
  std::vector<tv::pcl2png::PrintedMark> cells;
  for (const auto& mark : decoder.pages()[0].marks) {
    if (mark.chinese) cells.push_back(mark);
  }
  const std::vector<char32_t> order = {0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D};
  ASSERT_EQ(cells.size(), order.size());

  for (const char* compress : {"OFF", "ON"}) {
    SCOPED_TRACE(compress);
    const std::string pcl =
        Print(std::string("l600") + compress, text,
              std::string("ORIENTATION=LANDSCAPE\nCOMPRESS=") + compress + "\n");
    EXPECT_NE(ReadFile(pcl).find("\x1b)s68W"), std::string::npos) << "no 600-dpi soft fonts";
    const PbmImage page = RenderOne(pcl, std::string("p") + compress);
    ASSERT_EQ(page.width, 5100);  // the sheet stays portrait
    // The page's x runs up the sheet from its bottom, its y across from the
    // left edge. The logical page's top margin (150 dots at 300 dpi) less
    // the cell's 36 above the baseline; its left edge 60 dots in from the
    // sheet's bottom, the cell 4 right of the cursor and 48 wide: all
    // twice as many 600-dpi dots.
    for (size_t i = 0; i < cells.size(); ++i) {
      const std::vector<uint8_t> record = FineRecord(order[i]);
      const int x = 2 * (cells[i].y + 150 - 36), y = 2 * (3300 - 60 - 4 - 48 - cells[i].x);
      EXPECT_TRUE(TurnedShowsNear(page, x, y, record.data(), 96))
          << "cell " << i << " U+" << std::hex << static_cast<uint32_t>(order[i]);
    }
  }
}

TEST_F(FineLayoutRender, TwoUpCellsAreTheRecordsHalvedWhereTheHalfSizeLayoutPutsThem) {
  // Three pages: the first two alike, the third alone on its sheet.
  const std::string text = "\u4E00\u4E8C\f\u4E00\u4E8C\f\u4E09\n";
  auto halved = [](char32_t c) {
    const std::vector<uint8_t> record = FineRecord(c);
    tv::font_format::FineGlyph fine;
    std::copy(record.begin(), record.end(), fine.begin());
    tv::font_format::LargeGlyph large;
    tv::font_format::HalveGlyph(fine, large);
    return large;
  };
  const auto first = halved(0x4E00), second = halved(0x4E8C), third = halved(0x4E09);
  for (const char* compress : {"OFF", "ON"}) {
    SCOPED_TRACE(compress);
    const std::string pcl = Print(std::string("two") + compress, text,
                                  std::string("NUP=2\nPAGENUM=OFF\nCOMPRESS=") + compress + "\n");
    EXPECT_NE(ReadFile(pcl).find("\x1b)s68W"), std::string::npos) << "no 600-dpi soft fonts";
    const auto sheets = tv::test::RenderPages(pcl, scratch_.path() + "/s" + compress, 600);
    ASSERT_EQ(sheets.size(), 2u);
    const PbmImage one = PbmImage::Parse(sheets[0]);
    const PbmImage two = PbmImage::Parse(sheets[1]);
    // Where the half-size page at 300 dpi has its first 24-dot cell (557,
    // 2974 on the portrait raster), twice as far in 600-dpi dots; the next
    // character 25 dots (at 300 dpi) on, the second page half a sheet on.
    const int x = 2 * 557, y = 2 * (3300 - 302 - 24);
    EXPECT_TRUE(TurnedShowsNear(one, x, y, first.data(), 48));
    EXPECT_TRUE(TurnedShowsNear(one, x, y - 2 * 25, second.data(), 48));
    EXPECT_TRUE(TurnedShowsNear(one, x, y - 2 * 1650, first.data(), 48));
    EXPECT_TRUE(TurnedShowsNear(one, x, y - 2 * 1675, second.data(), 48));
    EXPECT_TRUE(TurnedShowsNear(two, x, y, third.data(), 48));
    EXPECT_TRUE(two.InkBox(0, 0, two.width, 2 * 1650).empty());
  }
}

}  // namespace

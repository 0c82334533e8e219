// PAPERSIZE as the printer draws it: a job for each paper size, printed by
// the built tolvane and drawn by gpcl6, comes out on a sheet of that size,
// with the lines fitted to it, the text and the page number on the sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/render.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tolvane/core/paper_size.h"

namespace {

namespace fs = std::filesystem;
using tv::test::PbmImage;
using tv::test::ReadFile;
using tv::test::WriteFile;

TEST(PaperSizeRender, EachPaperIsTheSheetAndTheTextFitsIt) {
  TV_REQUIRE_GPCL6();
  tv::test::ScratchDir scratch{"tv_paper"};
  // Full lines of Chinese characters, more than the longest page holds.
  std::string line;
  for (int i = 0; i < 41; ++i) line += "\xB0\xA1";
  std::string text;
  for (int i = 0; i < 70; ++i) text += line + "\r\n";
  for (const tv::tolvane::PaperSheet& paper : tv::tolvane::kPaperSheets) {
    SCOPED_TRACE(std::string(paper.name));
    const fs::path dir = scratch.path() + "/" + std::string(paper.name);
    fs::create_directories(dir);
    WriteFile(dir / "FONT.24", tv::test::SyntheticFontFile(24, false));
    WriteFile(dir / "JOB.TXT", text);
    WriteFile(dir / "TOLVANE.CFG",
              "OUTPUT=JOB.PCL\nGLIMRA=FONT.24\nPAPERSIZE=" + std::string(paper.name) + "\n");
    const std::string run =
        "cd '" + dir.string() + "' && '" + TOLVANE_BIN + "' JOB.TXT </dev/null >console.txt 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "console.txt");
    const auto pages = tv::test::RenderPages((dir / "JOB.PCL").string(), dir.string(), 100);
    ASSERT_GE(pages.size(), 2u);
    const PbmImage page = PbmImage::Parse(pages[0]);
    // GhostPCL takes no A5 page-size command (printers from the LaserJet 4
    // on do): its A5 job is drawn on its default sheet, Letter.
    const bool drawn_on_letter = paper.size == tv::tolvane::PaperSize::kA5;
    EXPECT_NEAR(page.width, drawn_on_letter ? 850 : paper.width_dots / 3, 1);
    EXPECT_NEAR(page.height, drawn_on_letter ? 1100 : paper.height_dots / 3, 1);
    // The text and the page number lie on the sheet, clear of its edges.
    const PbmImage::Box ink = page.InkBox();
    ASSERT_FALSE(ink.empty());
    EXPECT_LT(ink.x1, page.width - 10);
    EXPECT_LT(ink.y1, page.height - 20);
    // The fitted page: a line of 82 bytes is one row or, on narrower paper,
    // two; the rows fill pages of the fitted length.
    const tv::tolvane::PaperLines fit = tv::tolvane::LinesForPaper(paper, false);
    const int rows = 70 * (fit.line_width >= 82 ? 1 : 2);
    EXPECT_EQ(pages.size(), static_cast<size_t>((rows + fit.page_size - 1) / fit.page_size));
  }
}

}  // namespace

// The print driver accepts the files that mkcclib writes: it knows their
// sizes, tells from the size whether rows 10..15 are left out, and finds
// each character's glyph in its record.
#include <gtest/gtest.h>

#include "tolvane/printer/font_file.h"
#include "tolvane/printer/printer_test_support.h"
#include "tools/mkcclib/font_file_builder.h"
#include "tools/mkcclib/test_font.h"

namespace tv::mkcclib {
namespace {

TEST(TolvaneReadsBuiltFiles, SizeCheckRowsLeftOutAndGlyphRecords) {
  struct Case {
    int size;
    bool skip;
    int32_t header;
  };
  const Case cases[] = {
      {24, false, 0}, {24, true, 0}, {48, false, 0}, {48, true, 0}, {24, true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << (c.skip ? " skip " : " ") << c.header);
    testing::TempDir dir;
    dir.Write("font.bdf", testing::TestBdf(c.size));
    BuildOptions build;
    build.font_path = dir.File("font.bdf");
    build.output_path = dir.File("CCLIB");
    build.render.size = c.size;
    build.skip_rows = c.skip;
    build.header = c.header;
    ASSERT_TRUE(BuildFontFile(build, nullptr).ok());

    tolvane::PrintSettings settings;
    settings.FontFileName = build.output_path;
    settings.HZSIZE = static_cast<uint8_t>(c.size);
    settings.HZHEADER = c.header;
    settings.HZSKIP = !c.skip;  // the file's size decides
    tolvane::testing::PrinterHarness out;
    tolvane::FontFile file;
    const tv::Expected<tolvane::FontFileCheck> check = file.OpenFontFile(settings);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->hz_skip, c.skip);
    EXPECT_FALSE(check->too_small);

    // 啊 (row 16, after the rows that may be left out): the printer gets its
    // dots, doubled from 24 x 24.
    ASSERT_TRUE(
        file.DownloadGlyph(tolvane::GbGlyphKey(0xB0A1), tolvane::FontSlot{1, 33}, *out.printer));
    const tolvane::LargeGlyph& glyph = file.LastGlyph();
    const int scale = 48 / c.size;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) {
        const bool dot = (glyph[y * 6 + x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(dot, testing::TestDot(x / scale, y / scale)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace tv::mkcclib

#include "tolvane/printer/kept_downloads.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/pcl/soft_font.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tolvane/printer/font_file.h"
#include "tolvane/printer/printer_test_support.h"

namespace tv::tolvane {
namespace {

using testing::PrinterHarness;

// A ring of 40 bytes holds three copies of 10 bytes (12 with their
// length); the fourth starts a new round, over the first.
TEST(KeptDownloads, RingWritesOverTheOldestOnly) {
  KeptDownloads kept(40);
  kept.Reset(100);
  const std::string a(10, 'a'), b(10, 'b'), c(10, 'c'), d(10, 'd');
  kept.Keep(GlyphKey(1), a);
  kept.Keep(GlyphKey(2), b);
  kept.Keep(GlyphKey(3), c);
  EXPECT_EQ(kept.Find(GlyphKey(1)), a);
  kept.Keep(GlyphKey(4), d);
  EXPECT_EQ(kept.Find(GlyphKey(1)), std::nullopt);
  EXPECT_EQ(kept.Find(GlyphKey(2)), b);
  EXPECT_EQ(kept.Find(GlyphKey(3)), c);
  EXPECT_EQ(kept.Find(GlyphKey(4)), d);
  kept.Keep(GlyphKey(2), std::string(15, 'B'));  // kept again: the newer copy counts
  EXPECT_EQ(kept.Find(GlyphKey(2)), std::string(15, 'B'));
  EXPECT_EQ(kept.Find(GlyphKey(3)), std::nullopt);  // written over by it
  EXPECT_EQ(kept.Find(GlyphKey(5)), std::nullopt);  // never kept

  kept.Keep(GlyphKey(100), a);                   // past the keys
  kept.Keep(GlyphKey(6), std::string(39, 'x'));  // more than the ring holds with its length
  EXPECT_EQ(kept.Find(GlyphKey(100)), std::nullopt);
  EXPECT_EQ(kept.Find(GlyphKey(6)), std::nullopt);
  EXPECT_EQ(kept.Find(GlyphKey(4)), d);
  kept.Clear();
  EXPECT_EQ(kept.Find(GlyphKey(4)), std::nullopt);
}

// The font file's downloads from the kept copies are the bytes a fresh
// download into the same slot gives, also after COMPRESS changes or
// another font file is opened with the same keys, or the orientation
// changes.
TEST(KeptDownloads, DownloadsAgainAreTheFreshBytes) {
  // Blank glyphs, which compressed rows make smaller, and the patterns of
  // the synthetic font, which they do not.
  const std::string synthetic = tv::test::SyntheticFontFile(24, false);
  tv::test::ScratchFile font_a(std::string(synthetic.size(), '\0'));
  tv::test::ScratchFile font_b(synthetic);
  PrintSettings a;
  a.FontFileName = font_a.path();
  PrintSettings b = a;
  b.FontFileName = font_b.path();

  auto fresh = [](const PrintSettings& s, GlyphKey key, FontSlot slot, bool compress,
                  pcl::Orientation orientation = pcl::Orientation::kPortrait) {
    FontFile file;
    EXPECT_TRUE(file.OpenFontFile(s));
    file.SetCompressedDownloads(compress);
    file.SetDownloadOrientation(orientation);
    PrinterHarness out;
    EXPECT_TRUE(file.DownloadGlyph(key, slot, *out.printer));
    out.printer->Flush();
    return out.port->received;
  };
  auto sent = [](FontFile& file, GlyphKey key, FontSlot slot) {
    PrinterHarness out;
    EXPECT_TRUE(file.DownloadGlyph(key, slot, *out.printer));
    out.printer->Flush();
    return out.port->received;
  };

  const GlyphKey key = GbGlyphKey(0xB0A1);
  FontFile file;
  ASSERT_TRUE(file.OpenFontFile(a));
  file.SetCompressedDownloads(true);
  EXPECT_EQ(sent(file, key, {2, 40}), fresh(a, key, {2, 40}, true));
  EXPECT_EQ(sent(file, key, {8, 126}), fresh(a, key, {8, 126}, true));  // the kept copy
  EXPECT_NE(fresh(a, key, {8, 126}, true), fresh(a, key, {8, 126}, false));
  file.SetCompressedDownloads(false);
  EXPECT_EQ(sent(file, key, {8, 126}), fresh(a, key, {8, 126}, false));
  file.SetCompressedDownloads(true);
  EXPECT_EQ(sent(file, key, {1, 33}), fresh(a, key, {1, 33}, true));
  file.SetDownloadOrientation(pcl::Orientation::kLandscape);
  EXPECT_EQ(sent(file, key, {1, 33}), fresh(a, key, {1, 33}, true, pcl::Orientation::kLandscape));
  file.SetDownloadOrientation(pcl::Orientation::kPortrait);
  ASSERT_TRUE(file.OpenFontFile(b));
  file.SetCompressedDownloads(true);
  EXPECT_EQ(sent(file, key, {2, 40}), fresh(b, key, {2, 40}, true));
  EXPECT_NE(fresh(b, key, {2, 40}, true), fresh(a, key, {2, 40}, true));
}

}  // namespace
}  // namespace tv::tolvane

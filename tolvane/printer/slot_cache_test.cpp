#include "tolvane/printer/slot_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "common/pcl/pcl_formats.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tolvane/printer/download_pass.h"
#include "tolvane/printer/font_file.h"
#include "tolvane/printer/printer_test_support.h"

namespace tolvane {
namespace {

using testing::PrinterHarness;
using testing::RecordingProgress;

GbCode Code(int n) {  // the n-th code of GB2312 order, n >= 0
  return MakeGbCode(static_cast<uint8_t>(0xA1 + n / 94), static_cast<uint8_t>(0xA1 + n % 94));
}

// A cache with its font and printer, and a synthetic font file.
class CacheFixture : public ::testing::Test {
 protected:
  void SetUpCache(uint8_t hpsoft) {
    font_file_ = std::make_unique<tvtest::ScratchFile>(tvtest::SyntheticFontFile(24, false));
    settings.FontFileName = font_file_->path();
    settings.HPSOFT = hpsoft;
    ASSERT_TRUE(font.OpenFontFile(settings));
    cache.Create(hpsoft);
    list.Create(static_cast<uint16_t>(hpsoft * 94));
  }

  // Lists the codes as a page reader would.
  void ListPage(const std::vector<GbCode>& codes) {
    list.count = 0;
    for (GbCode c : codes) list.codes[list.count++] = c;
  }
  void Pass(uint64_t page) {
    ASSERT_TRUE(DownloadPagePass(cache, list, page, font, *out.printer, progress));
    ASSERT_EQ(cache.CheckInvariants(&list), "");
    EXPECT_EQ(GlyphsToSend(cache, list), 0);
  }
  std::vector<GbCode> Queue() const {
    std::vector<GbCode> codes;
    for (GlyphKey key : cache.Queue()) codes.push_back(GbCodeOfKey(key));
    return codes;
  }
  FontSlot SlotOf(GbCode c) const { return cache.resident_map()[GbGlyphKey(c)]; }
  std::vector<GbCode> FirstCodes(int n) {
    std::vector<GbCode> codes;
    for (int i = 0; i < n; ++i) codes.push_back(Code(i));
    return codes;
  }

  PrintSettings settings;
  PrinterHarness out;
  RecordingProgress progress;
  FontFile font;
  SlotCache cache;
  PageCodeList list;
  std::unique_ptr<tvtest::ScratchFile> font_file_;
};

TEST(FindCode, FirstMatchOrNothing) {
  std::vector<GlyphKey> t = {0xB0A1, 0xB0A2, 0xB0A1, 0x1B0A2};
  EXPECT_EQ(FindCode(t, 3, 0xB0A1), 0u);
  EXPECT_EQ(FindCode(t, 3, 0xB0A2), 1u);
  EXPECT_EQ(FindCode(t, 1, 0xB0A2), std::nullopt);
  EXPECT_EQ(FindCode(t, 0, 0xB0A1), std::nullopt);
  EXPECT_EQ(FindCode(t, 9, 0xB0A3), std::nullopt);  // n past the table
  // The block search: a match past the first blocks of 16.
  for (int i = 0; i < 40; ++i) t.push_back(static_cast<GlyphKey>(0xC0A1 + i));
  EXPECT_EQ(FindCode(t, t.size(), 0xC0A1 + 37), 4u + 37);
  EXPECT_EQ(FindCode(t, t.size(), 0x1B0A2), 3u);  // keys above 16 bits
}

TEST_F(CacheFixture, FreeSlotsComeFontByFontInCodeOrder) {
  SetUpCache(2);
  EXPECT_EQ(cache.FreeCount(), 188);
  ListPage(FirstCodes(188));
  Pass(1);
  EXPECT_EQ(SlotOf(Code(0)), (FontSlot{1, 33}));
  EXPECT_EQ(SlotOf(Code(93)), (FontSlot{1, 126}));
  EXPECT_EQ(SlotOf(Code(94)), (FontSlot{2, 33}));
  EXPECT_EQ(SlotOf(Code(187)), (FontSlot{2, 126}));
  EXPECT_EQ(cache.FreeCount(), 0);
}

// A use moves a code to the back of the queue, a last use to the front.
TEST_F(CacheFixture, UseAndLastUseMoveInTheQueue) {
  SetUpCache(1);
  ListPage(FirstCodes(5));
  Pass(1);
  cache.NoteLastUse(GbGlyphKey(Code(3)));
  EXPECT_EQ(Queue(), (std::vector<GbCode>{Code(3), Code(0), Code(1), Code(2), Code(4)}));
  cache.NoteLastUse(GbGlyphKey(Code(3)));  // at the front already
  EXPECT_EQ(Queue()[0], Code(3));
  ListPage({Code(1)});
  Pass(2);
  EXPECT_EQ(Queue(), (std::vector<GbCode>{Code(3), Code(0), Code(2), Code(4), Code(1)}));
}

// The first page gets slots (1, 33), (1, 34), ... in order of first
// appearance; the progress counts the glyphs down.
TEST_F(CacheFixture, FirstPageAndProgress) {
  SetUpCache(8);
  ListPage({Code(5), Code(1), Code(300), Code(2), Code(7)});
  Pass(12);
  EXPECT_EQ(SlotOf(Code(5)), (FontSlot{1, 33}));
  EXPECT_EQ(SlotOf(Code(1)), (FontSlot{1, 34}));
  EXPECT_EQ(SlotOf(Code(7)), (FontSlot{1, 37}));
  EXPECT_EQ(Queue(), (std::vector<GbCode>{Code(5), Code(1), Code(300), Code(2), Code(7)}));
  EXPECT_EQ(progress.started, (std::vector<std::pair<uint64_t, int>>{{12, 5}}));
  EXPECT_EQ(progress.sent, (std::vector<int>{4, 3, 2, 1, 0}));

  // The downloads, decoded: each slot holds its own code's glyph.
  out.printer->Flush();
  pcl2png::PclDecoder decoder(
      [](const pcl2png::Glyph48& g) { return tvtest::IdentifySyntheticGlyph(g, 24, 0); });
  decoder.Decode("\x1b*c1D\x1b)s26W" +
                 std::string(reinterpret_cast<const char*>(pcl::kSoftFontHeader.data()), 26) +
                 out.port->received);
  EXPECT_EQ(decoder.downloads(), 5);
  EXPECT_TRUE(decoder.errors().empty());

  // A page whose codes are all resident: nothing downloaded, nothing to
  // send, the codes move to the back in page order.
  const size_t sent = out.port->received.size();
  ListPage({Code(2), Code(5)});
  Pass(13);
  out.printer->Flush();
  EXPECT_EQ(out.port->received.size(), sent);
  EXPECT_EQ(Queue(), (std::vector<GbCode>{Code(1), Code(300), Code(7), Code(2), Code(5)}));
  EXPECT_EQ(progress.started.back(), (std::pair<uint64_t, int>{13, 0}));
  EXPECT_EQ(progress.sent.size(), 5u);
}

// HPSOFT 1: a page of 94 distinct codes takes every slot; on the next page a
// new code takes the slot of the first queue entry not on that page.
TEST_F(CacheFixture, FullPrinterReusesFirstEntryNotOnThePage) {
  SetUpCache(1);
  ListPage(FirstCodes(94));
  Pass(1);
  EXPECT_EQ(cache.FreeCount(), 0);
  EXPECT_EQ(SlotOf(Code(93)), (FontSlot{1, 126}));

  ListPage({Code(0), Code(1), Code(500)});  // 0 and 1 stay; 2 is the victim
  Pass(2);
  EXPECT_FALSE(cache.resident_map().IsResident(GbGlyphKey(Code(2))));
  EXPECT_EQ(SlotOf(Code(500)), (FontSlot{1, 35}));
  EXPECT_EQ(Queue().back(), Code(500));
  EXPECT_EQ(Queue().size(), 94u);
}

// Every entry but the last is a code of the page: the victim is the last
// entry, its slot goes to the new code, which becomes the last entry.
TEST_F(CacheFixture, VictimAtTheEndOfTheQueue) {
  SetUpCache(1);
  const std::vector<GbCode> page1 = FirstCodes(94);
  ListPage(page1);
  Pass(1);
  std::vector<GbCode> page2(page1.begin(), page1.end() - 1);  // all but Code(93)
  page2.push_back(Code(1000));
  // Code(1000) is listed first, so the 93 others still stand in front of
  // Code(93) when the victim is sought.
  std::rotate(page2.begin(), page2.end() - 1, page2.end());
  ListPage(page2);
  Pass(2);
  EXPECT_FALSE(cache.resident_map().IsResident(GbGlyphKey(Code(93))));
  EXPECT_EQ(SlotOf(Code(1000)), (FontSlot{1, 126}));
}

// After a code's last use it is the first victim.
TEST_F(CacheFixture, FinishedCodeIsReusedFirst) {
  SetUpCache(1);
  ListPage(FirstCodes(94));
  Pass(3);
  cache.NoteLastUse(GbGlyphKey(Code(50)));  // as the emission does
  ListPage({Code(2000)});
  Pass(4);
  EXPECT_FALSE(cache.resident_map().IsResident(GbGlyphKey(Code(50))));
  EXPECT_EQ(SlotOf(Code(2000)), (FontSlot{1, 83}));
}

TEST_F(CacheFixture, ResetForgetsEverything) {
  SetUpCache(1);
  ListPage({Code(3), Code(4)});
  Pass(1);
  cache.Reset();
  EXPECT_EQ(cache.CheckInvariants(), "");
  EXPECT_TRUE(Queue().empty());
  EXPECT_FALSE(cache.resident_map().IsResident(GbGlyphKey(Code(3))));
  ListPage({Code(4), Code(3)});
  EXPECT_EQ(GlyphsToSend(cache, list), 2);
  Pass(2);
  EXPECT_EQ(SlotOf(Code(4)), (FontSlot{1, 33}));
  EXPECT_EQ(SlotOf(Code(3)), (FontSlot{1, 34}));
}

// A code that is not on the current page could take the slot of one that
// is: the cache refuses it as a fault of the program, not corrupt slots.
TEST_F(CacheFixture, CodeNotOnThePageIsAnInternalFault) {
  SetUpCache(1);
  ListPage(FirstCodes(94));
  Pass(1);
  EXPECT_DEATH(cache.MakeResident(GbGlyphKey(Code(3000))), "internal error");
}

// A glyph that cannot be read is an error of the pass, and nothing of it
// is sent.
TEST_F(CacheFixture, UnreadableGlyphIsAnError) {
  font_file_ = std::make_unique<tvtest::ScratchFile>(
      tvtest::SyntheticFontFile(24, false).substr(0, 72 * 10));
  settings.FontFileName = font_file_->path();
  ASSERT_TRUE(font.OpenFontFile(settings));
  cache.Create(1);
  list.Create(94);
  ListPage({Code(0), Code(50)});
  const tv::Status pass = DownloadPagePass(cache, list, 1, font, *out.printer, progress);
  ASSERT_FALSE(pass);
  EXPECT_EQ(pass.error(), "can't read font");
  out.printer->Flush();
  EXPECT_EQ(out.port->received.size(), 15u + 16 + 288);  // the first glyph only
}

}  // namespace
}  // namespace tolvane

#include "tolvane/printer/slot_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "common/pcl/pcl_formats.h"
#include "common/platform/program_exit.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tolvane/printer/font_file.h"
#include "tolvane/printer/printer_test_support.h"

namespace tolvane {
namespace {

using testing::ConsoleHarness;
using testing::PrinterHarness;

GbCode Code(int n) {  // the n-th code of GB2312 order, n >= 0
  return MakeGbCode(static_cast<uint8_t>(0xA1 + n / 94), static_cast<uint8_t>(0xA1 + n % 94));
}

// A cache with its font, printer and console, and a synthetic font file.
class CacheFixture : public ::testing::Test {
 protected:
  void SetUpCache(uint8_t hpsoft) {
    font_file_ = std::make_unique<tvtest::ScratchFile>(tvtest::SyntheticFontFile(24, false));
    settings.FontFileName = font_file_->path();
    settings.HPSOFT = hpsoft;
    font.OpenFontFile(settings, console.console);
    cache.Create(hpsoft);
    list.Create(static_cast<uint16_t>(hpsoft * 94));
  }

  // Lists the codes as a page reader would.
  void ListPage(const std::vector<GbCode>& codes) {
    list.count = 0;
    for (GbCode c : codes) list.codes[list.count++] = c;
  }
  int Missing() const {
    int missing = 0;
    for (int p = 0; p < list.count; ++p) missing += cache.resident_map().IsResident(list.codes[p]) ? 0 : 1;
    return missing;
  }
  void Pass(uint64_t page) {
    DownloadPagePass(cache, list, page, ConsolePosition{10, 2}, console.console, font,
                     *out.printer);
    ASSERT_EQ(cache.CheckInvariants(&list), "");
    EXPECT_EQ(Missing(), 0);
  }
  std::vector<GbCode> Queue() const {
    std::vector<GbCode> q;
    for (int i = 1; i <= cache.QueueCount(); ++i) q.push_back(cache.QueueEntry(i));
    return q;
  }
  FontSlot SlotOf(GbCode c) const { return cache.resident_map()[c]; }

  PrintSettings settings;
  ConsoleHarness console{&settings};
  PrinterHarness out{console.console};
  FontFile font;
  SlotCache cache;
  PageCodeList list;
  std::unique_ptr<tvtest::ScratchFile> font_file_;
};

TEST(FindCode, FirstMatchOrZero) {
  const std::vector<GbCode> t = {0xB0A1, 0xB0A2, 0xB0A1};
  EXPECT_EQ(FindCode(t, 3, 0xB0A1), 1);
  EXPECT_EQ(FindCode(t, 3, 0xB0A2), 2);
  EXPECT_EQ(FindCode(t, 1, 0xB0A2), 0);
  EXPECT_EQ(FindCode(t, 0, 0xB0A1), 0);
}

TEST_F(CacheFixture, FreeSlotsComeFontByFontInCodeOrder) {
  SetUpCache(2);
  EXPECT_EQ(cache.FreeCount(), 188);
  std::vector<FontSlot> popped;
  for (int i = 0; i < 188; ++i) popped.push_back(cache.PopFreeSlot(console.console));
  EXPECT_EQ(popped[0], (FontSlot{1, 33}));
  EXPECT_EQ(popped[93], (FontSlot{1, 126}));
  EXPECT_EQ(popped[94], (FontSlot{2, 33}));
  EXPECT_EQ(popped[187], (FontSlot{2, 126}));
  EXPECT_THROW(cache.PopFreeSlot(console.console), platform::ProgramExit);
  EXPECT_NE(console.Row(2).find("Error: Empty font list"), std::string::npos);
}

TEST_F(CacheFixture, QueueMoves) {
  SetUpCache(1);
  for (int i = 0; i < 5; ++i) cache.QueueAppend(Code(i));
  cache.QueueMoveToFront(4);
  EXPECT_EQ(Queue(), (std::vector<GbCode>{Code(3), Code(0), Code(1), Code(2), Code(4)}));
  cache.QueueMoveToFront(1);
  EXPECT_EQ(Queue()[0], Code(3));
  cache.QueueRemoveAndAppend(2, Code(9));
  EXPECT_EQ(Queue(), (std::vector<GbCode>{Code(3), Code(1), Code(2), Code(4), Code(9)}));
  cache.QueueRemoveAndAppend(5, Code(8));  // the last entry is replaced
  EXPECT_EQ(Queue(), (std::vector<GbCode>{Code(3), Code(1), Code(2), Code(4), Code(8)}));
  EXPECT_EQ(cache.QueueFind(Code(4)), 4);
  EXPECT_EQ(cache.QueueFind(Code(7)), 0);
}

// The first page gets slots (1, 33), (1, 34), ... in order of first
// appearance; the status counts down with the spinner turning per glyph.
TEST_F(CacheFixture, FirstPageAndStatusLine) {
  SetUpCache(8);
  ListPage({Code(5), Code(1), Code(300), Code(2), Code(7)});
  Pass(12);
  EXPECT_EQ(SlotOf(Code(5)), (FontSlot{1, 33}));
  EXPECT_EQ(SlotOf(Code(1)), (FontSlot{1, 34}));
  EXPECT_EQ(SlotOf(Code(7)), (FontSlot{1, 37}));
  EXPECT_EQ(Queue(), (std::vector<GbCode>{Code(5), Code(1), Code(300), Code(2), Code(7)}));
  // Five glyphs from spinner 0: |, \, -, /, |, \ -- the last one shows.
  EXPECT_EQ(console.Row(2), std::string(9, ' ') + "pg#=12  \\   0");
  EXPECT_EQ(cache.spinner.index(), 1u);

  // The downloads, decoded: each slot holds its own code's glyph.
  out.printer->Flush();
  pcl2png::PclDecoder decoder(
      [](const pcl2png::Glyph48& g) { return tvtest::IdentifySyntheticGlyph(g, 24, 0); });
  decoder.Decode("\x1b*c1D\x1b)s26W" +
                 std::string(reinterpret_cast<const char*>(pcl::kSoftFontHeader.data()), 26) +
                 out.port->received);
  EXPECT_EQ(decoder.downloads(), 5);
  EXPECT_TRUE(decoder.errors().empty());

  // A page whose codes are all resident: nothing downloaded, status 0, the
  // codes move to the back in page order. The spinner does not turn.
  const size_t sent = out.port->received.size();
  ListPage({Code(2), Code(5)});
  Pass(13);
  out.printer->Flush();
  EXPECT_EQ(out.port->received.size(), sent);
  EXPECT_EQ(Queue(), (std::vector<GbCode>{Code(1), Code(300), Code(7), Code(2), Code(5)}));
  EXPECT_EQ(console.Row(2), std::string(9, ' ') + "pg#=13  \\   0");
}

TEST_F(CacheFixture, SpinnerSequence) {
  SetUpCache(1);
  // Record what the status shows after every console write by checking
  // the spinner state through pages of 1 download each.
  std::string seen;
  for (int page = 0; page < 6; ++page) {
    ListPage({Code(page)});
    Pass(page + 1);
    seen += console.Row(2)[9 + 7];  // after "pg#=N  "
  }
  EXPECT_EQ(seen, "\\-/|\\-");
}

// HPSOFT 1: a page of 94 distinct codes takes every slot; on the next page a
// new code takes the slot of the first queue entry not on that page.
TEST_F(CacheFixture, FullPrinterReusesFirstEntryNotOnThePage) {
  SetUpCache(1);
  std::vector<GbCode> page1;
  for (int i = 0; i < 94; ++i) page1.push_back(Code(i));
  ListPage(page1);
  Pass(1);
  EXPECT_EQ(cache.FreeCount(), 0);
  EXPECT_EQ(SlotOf(Code(93)), (FontSlot{1, 126}));

  ListPage({Code(0), Code(1), Code(500)});  // 0 and 1 stay; 2 is the victim
  Pass(2);
  EXPECT_FALSE(cache.resident_map().IsResident(Code(2)));
  EXPECT_EQ(SlotOf(Code(500)), (FontSlot{1, 35}));
  EXPECT_EQ(Queue().back(), Code(500));
  EXPECT_EQ(cache.QueueCount(), 94);
}

// Every entry but the last is a code of the page: the victim is the last
// entry, its slot goes to the new code, which becomes the last entry.
TEST_F(CacheFixture, VictimAtTheEndOfTheQueue) {
  SetUpCache(1);
  std::vector<GbCode> page1;
  for (int i = 0; i < 94; ++i) page1.push_back(Code(i));
  ListPage(page1);
  Pass(1);
  std::vector<GbCode> page2(page1.begin(), page1.end() - 1);  // all but Code(93)
  page2.push_back(Code(1000));
  // Code(1000) is listed first, so the 93 others still stand in front of
  // Code(93) when the victim is sought.
  std::rotate(page2.begin(), page2.end() - 1, page2.end());
  ListPage(page2);
  Pass(2);
  EXPECT_FALSE(cache.resident_map().IsResident(Code(93)));
  EXPECT_EQ(SlotOf(Code(1000)), (FontSlot{1, 126}));
}

// After a code's last use was moved to the front, it is the first victim.
TEST_F(CacheFixture, FinishedCodeIsReusedFirst) {
  SetUpCache(1);
  std::vector<GbCode> page1;
  for (int i = 0; i < 94; ++i) page1.push_back(Code(i));
  ListPage(page1);
  Pass(3);
  cache.QueueMoveToFront(cache.QueueFind(Code(50)));  // as the emission does
  ListPage({Code(2000)});
  Pass(4);
  EXPECT_FALSE(cache.resident_map().IsResident(Code(50)));
  EXPECT_EQ(SlotOf(Code(2000)), (FontSlot{1, 83}));
}

TEST_F(CacheFixture, ResetForgetsEverything) {
  SetUpCache(1);
  ListPage({Code(3), Code(4)});
  Pass(1);
  cache.ResetSlotCache();
  EXPECT_EQ(cache.CheckInvariants(), "");
  EXPECT_EQ(cache.QueueCount(), 0);
  EXPECT_FALSE(cache.resident_map().IsResident(Code(3)));
  ListPage({Code(4), Code(3)});
  EXPECT_EQ(Missing(), 2);
  Pass(2);
  EXPECT_EQ(SlotOf(Code(4)), (FontSlot{1, 33}));
  EXPECT_EQ(SlotOf(Code(3)), (FontSlot{1, 34}));
}

TEST_F(CacheFixture, NoVictimIsAFatalErrorNotCorruption) {
  SetUpCache(1);
  std::vector<GbCode> page1;
  for (int i = 0; i < 94; ++i) page1.push_back(Code(i));
  ListPage(page1);
  Pass(1);
  // Every queued code is on the page: nothing may be evicted.
  cache.BeginPage(list);
  EXPECT_THROW(cache.EvictSlot(Code(3000), console.console), platform::ProgramExit);
}

}  // namespace
}  // namespace tolvane

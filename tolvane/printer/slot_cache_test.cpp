#include "tolvane/printer/slot_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "common/pcl/pcl_formats.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"
#include "tolvane/printer/download_pass.h"
#include "tolvane/printer/font_file.h"
#include "tolvane/printer/printer_test_support.h"

namespace tv::tolvane {
namespace {

using testing::PrinterHarness;

// The codes of the list that the printer does not hold, looked up one by
// one (the download pass has BeginPage count them).
int GlyphsToSend(const SlotCache& cache, const PageCodeList& list) {
  int missing = 0;
  for (int p = 0; p < list.count; ++p) {
    missing += cache.resident_map().IsResident(list.KeyAt(p)) ? 0 : 1;
  }
  return missing;
}
using testing::RecordingProgress;

GbCode Code(int n) {  // the n-th code of GB2312 order, n >= 0
  return MakeGbCode(static_cast<uint8_t>(0xA1 + n / 94), static_cast<uint8_t>(0xA1 + n % 94));
}

// A cache with its font and printer, and a synthetic font file.
class CacheFixture : public ::testing::Test {
 protected:
  void SetUpCache(uint8_t hpsoft, SlotLayout layout = SlotLayout::kFontsOf94) {
    font_file_ = std::make_unique<tv::test::ScratchFile>(tv::test::SyntheticFontFile(24, false));
    settings.FontFileName = font_file_->path();
    settings.HPSOFT = hpsoft;
    ASSERT_TRUE(font.OpenFontFile(settings));
    cache.Create(hpsoft, kGbTableSize, layout);
    list.Create(static_cast<uint16_t>(hpsoft * 94));
  }

  // Lists the codes as a page reader would.
  void ListPage(const std::vector<GbCode>& codes) {
    list.count = 0;
    for (GbCode c : codes) list.gb_codes[list.count++] = c;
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
  std::unique_ptr<tv::test::ScratchFile> font_file_;
};

// The cache's order, kept the plain way: a vector searched and shifted at
// every step. Random pages with repeats, evictions and last uses (also in
// the middle of a page) must leave the cache and this model with the same
// queue and the same slots after every step.
class QueueModel {
 public:
  explicit QueueModel(int hpsoft) {
    for (int f = hpsoft; f >= 1; --f) {
      for (int n = 126; n >= 33; --n)
        free_.push_back({static_cast<uint8_t>(f), static_cast<uint8_t>(n)});
    }
  }
  void BeginPage(const std::vector<GlyphKey>& page) { page_ = page; }
  std::optional<FontSlot> MakeResident(GlyphKey code) {
    auto at = std::find(queue_.begin(), queue_.end(), code);
    if (at != queue_.end()) {
      queue_.erase(at);
      queue_.push_back(code);
      return std::nullopt;
    }
    FontSlot slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      auto victim = std::find_if(queue_.begin(), queue_.end(), [&](GlyphKey q) {
        return std::find(page_.begin(), page_.end(), q) == page_.end();
      });
      slot = slots_[*victim];
      slots_.erase(*victim);
      queue_.erase(victim);
    }
    slots_[code] = slot;
    queue_.push_back(code);
    return slot;
  }
  void NoteLastUse(GlyphKey code) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), code));
    queue_.insert(queue_.begin(), code);
  }
  const std::vector<GlyphKey>& queue() const { return queue_; }
  const std::map<GlyphKey, FontSlot>& slots() const { return slots_; }

 private:
  std::vector<FontSlot> free_;
  std::vector<GlyphKey> queue_;
  std::vector<GlyphKey> page_;
  std::map<GlyphKey, FontSlot> slots_;
};

TEST(SlotCacheOrder, MatchesThePlainQueueOnRandomPages) {
  for (const int hpsoft : {1, 2, 3}) {
    std::mt19937 random(static_cast<unsigned>(hpsoft));
    SlotCache cache;
    cache.Create(static_cast<uint8_t>(hpsoft));
    QueueModel model(hpsoft);
    PageCodeList list;
    list.Create(static_cast<uint16_t>(hpsoft * 94));
    const int universe = hpsoft * 94 * 3;
    for (uint64_t page = 1; page <= 400; ++page) {
      // A page of up to all the slots' worth of distinct codes, drawn so
      // that some are resident and some not.
      std::uniform_int_distribution<int> size(1, hpsoft * 94);
      std::vector<GlyphKey> codes;
      const int n = size(random);
      std::uniform_int_distribution<int> pick(0, universe - 1);
      while (static_cast<int>(codes.size()) < n) {
        const GlyphKey c = GbGlyphKey(Code(pick(random)));
        if (std::find(codes.begin(), codes.end(), c) == codes.end()) codes.push_back(c);
      }
      list.count = 0;
      for (GlyphKey c : codes) list.gb_codes[list.count++] = GbCodeOfKey(c);
      cache.BeginPage(list, page);
      model.BeginPage(codes);
      for (size_t i = 0; i < codes.size(); ++i) {
        ASSERT_EQ(cache.MakeResident(codes[i]), model.MakeResident(codes[i]));
        if (random() % 16 == 0) {  // a last use among the downloads
          const GlyphKey done = codes[random() % (i + 1)];
          cache.NoteLastUse(done);
          model.NoteLastUse(done);
        }
        if (random() % 32 == 0) {  // even of a code not on the page
          const GlyphKey any = model.queue()[random() % model.queue().size()];
          cache.NoteLastUse(any);
          model.NoteLastUse(any);
        }
      }
      for (GlyphKey c : codes) {
        if (random() % 8 == 0) {
          cache.NoteLastUse(c);
          model.NoteLastUse(c);
        }
      }
      ASSERT_EQ(cache.Queue(), model.queue()) << "HPSOFT " << hpsoft << ", page " << page;
      ASSERT_EQ(cache.CheckInvariants(&list), "");
      for (const auto& [code, slot] : model.slots()) ASSERT_EQ(cache.resident_map()[code], slot);
    }
  }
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

// In fonts of 188 the same slots lie in half as many fonts, the second 94
// of each at codes 161..254; a download into the font of the one before
// leaves the font ID out.
TEST_F(CacheFixture, FontsOf188HoldTheSameSlotsInHalfAsManyFonts) {
  SetUpCache(3, SlotLayout::kFontsOf188);
  EXPECT_EQ(cache.FreeCount(), 282);
  ListPage(FirstCodes(282));
  Pass(1);
  EXPECT_EQ(SlotOf(Code(93)), (FontSlot{1, 126}));
  EXPECT_EQ(SlotOf(Code(94)), (FontSlot{1, 161}));
  EXPECT_EQ(SlotOf(Code(187)), (FontSlot{1, 254}));
  EXPECT_EQ(SlotOf(Code(188)), (FontSlot{2, 33}));
  EXPECT_EQ(SlotOf(Code(281)), (FontSlot{2, 126}));
  out.printer->Flush();
  const std::string& sent = out.port->received;
  EXPECT_NE(sent.find("\x1b*c1d33E"), std::string::npos);
  EXPECT_NE(sent.find("\x1b*c34E"), std::string::npos);
  EXPECT_NE(sent.find("\x1b*c2d33E"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b*c1d34E"), std::string::npos);
  EXPECT_EQ(SlotCache::FontCount(3, SlotLayout::kFontsOf188), 2);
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
      [](const pcl2png::Glyph48& g) { return tv::test::IdentifySyntheticGlyph(g, 24, 0); });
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
  font_file_ = std::make_unique<tv::test::ScratchFile>(
      tv::test::SyntheticFontFile(24, false).substr(0, 72 * 10));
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
}  // namespace tv::tolvane

// EVICTION=FARTHEST: the record of future uses, the choice of victims, and
// whole documents printed with it beside the default queue order.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <set>
#include <tuple>

#include "tests/support/memory_port.h"
#include "tests/support/synthetic_font.h"
#include "tolvane/printer/future_uses.h"
#include "tolvane/printer/print_session.h"
#include "tolvane/printer/printer_test_support.h"
#include "tolvane/printer/slot_cache.h"
#include "tolvane/text/text_test_support.h"

namespace tv::tolvane {
namespace {

using testing::RecordingProgress;
using testing::ScriptedOperator;
using testing::TempFile;

GbCode Code(int n) {  // the n-th code of GB2312 order, n >= 0
  return MakeGbCode(static_cast<uint8_t>(0xA1 + n / 94), static_cast<uint8_t>(0xA1 + n % 94));
}

PageCodeList ListOf(const std::vector<GbCode>& codes, int limit = 8178) {
  PageCodeList list;
  list.Create(static_cast<uint16_t>(limit));
  std::copy(codes.begin(), codes.end(), list.gb_codes.begin());
  list.count = static_cast<uint16_t>(codes.size());
  return list;
}

TEST(FutureUses, NextUseAfterEachPage) {
  FutureUses future;
  future.Begin();
  const GbCode a = Code(0), b = Code(1), c = Code(2);
  future.Page(5, ListOf({a, b}));
  future.Page(6, ListOf({b}));
  future.Page(7, ListOf({}));
  future.Page(8, ListOf({a, c}));
  future.End();
  ASSERT_TRUE(future.Covers(5) && future.Covers(8));
  EXPECT_FALSE(future.Covers(4) || future.Covers(9));
  EXPECT_EQ(future.FullFromPage(), FutureUses::kNever);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(a), 4), 5u);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(a), 5), 8u);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(a), 7), 8u);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(a), 8), FutureUses::kNever);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(b), 5), 6u);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(b), 6), FutureUses::kNever);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(c), 5), 8u);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(Code(3)), 1), FutureUses::kNever);

  // A new file forgets the last one.
  future.Begin();
  future.Page(1, ListOf({c}));
  future.End();
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(a), 0), FutureUses::kNever);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(c), 0), 1u);
}

// Glyph keys of a Unicode font past 16 bits are recorded as well as small
// ones (the record keeps small keys in 16 bits).
TEST(FutureUses, KeysPastSixteenBits) {
  FutureUses future;
  future.SetGlyphCount(200000);
  const GlyphKey keys[] = {GlyphKey(5), GlyphKey(0xFFFE), GlyphKey(0xFFFF), GlyphKey(0x10000),
                           GlyphKey(199999)};
  auto list_of = [](std::vector<GlyphKey> page) {
    PageCodeList list;
    list.Create(94);
    list.glyph_refs = true;
    list.MakeRefRoom();
    for (size_t i = 0; i < page.size(); ++i) list.SetRefKey(static_cast<int>(i), page[i]);
    list.count = static_cast<uint16_t>(page.size());
    return list;
  };
  future.Begin();
  future.Page(1, list_of({keys[0], keys[1], keys[2]}));
  future.Page(2, list_of({keys[3], keys[4], keys[0]}));
  future.Page(3, list_of({keys[2], keys[4]}));
  future.End();
  const uint64_t next_after_1[] = {2, FutureUses::kNever, 3, 2, 2};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(future.NextUseAfter(keys[i], 1), next_after_1[i]) << i;
  EXPECT_EQ(future.NextUseAfter(keys[4], 2), 3u);
}

// A file past the limit is recorded up to the last page that fits; the
// record says where it stops.
TEST(FutureUses, ARecordPastItsLimitEndsAtTheLastPageThatFits) {
  FutureUses future(5);
  future.Begin();
  future.Page(1, ListOf({Code(0), Code(1)}));
  future.Page(2, ListOf({Code(2), Code(0)}));
  future.Page(3, ListOf({Code(0), Code(3)}));  // 6 entries: past the limit
  future.Page(4, ListOf({Code(4)}));
  future.End();
  EXPECT_TRUE(future.Covers(1) && future.Covers(2));
  EXPECT_FALSE(future.Covers(3) || future.Covers(4));
  EXPECT_EQ(future.FullFromPage(), 3u);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(Code(0)), 1), 2u);
  EXPECT_EQ(future.NextUseAfter(GbGlyphKey(Code(1)), 1), FutureUses::kNever);

  // The next file starts a new record.
  future.Begin();
  future.Page(1, ListOf({Code(5)}));
  future.End();
  EXPECT_TRUE(future.Covers(1));
  EXPECT_EQ(future.FullFromPage(), FutureUses::kNever);
}

// A cache of one soft font (94 slots) without console output or printer:
// the download pass's decisions only.
class FarthestCache : public ::testing::Test {
 protected:
  void SetUp() override {
    cache.Create(1);
    cache.UseFarthestEviction(&future);
  }
  // Makes every code of the page resident, as the download pass does;
  // returns the codes that were evicted.
  std::vector<GbCode> Pass(uint64_t number, const std::vector<GbCode>& codes) {
    const PageCodeList list = ListOf(codes, 94);
    cache.BeginPage(list, number);
    std::vector<GbCode> evicted;
    std::set<GbCode> before;
    for (GlyphKey key : cache.Queue()) before.insert(GbCodeOfKey(key));
    for (GbCode code : codes) cache.MakeResident(GbGlyphKey(code));
    EXPECT_EQ(cache.CheckInvariants(&list), "");
    for (GbCode code : before) {
      if (!cache.resident_map().IsResident(GbGlyphKey(code))) evicted.push_back(code);
    }
    return evicted;
  }

  SlotCache cache;
  FutureUses future;
};

TEST_F(FarthestCache, EvictsTheCodeNeededLast) {
  // Page 1 fills the 94 slots with codes 0..93. Page 2 needs code 94 and
  // code 0. Later pages: code 5 on page 9, code 6 never again, every other
  // code on page 3.
  std::vector<GbCode> first;
  for (int n = 0; n < 94; ++n) first.push_back(Code(n));
  std::vector<GbCode> third;
  for (int n = 0; n < 94; ++n) {
    if (n != 5 && n != 6) third.push_back(Code(n));
  }
  future.Begin();
  future.Page(1, ListOf(first));
  future.Page(2, ListOf({Code(94), Code(0)}));
  future.Page(3, ListOf(third));
  for (int p = 4; p <= 8; ++p) future.Page(p, ListOf({}));
  future.Page(9, ListOf({Code(5)}));
  future.End();
  ASSERT_TRUE(future.Covers(9));

  EXPECT_EQ(Pass(1, first), std::vector<GbCode>{});
  // Code 6 is never used again: it goes first, though the queue order would
  // have given up code 1 (the least recently used that is not on page 2).
  EXPECT_EQ(Pass(2, {Code(94), Code(0)}), std::vector<GbCode>{Code(6)});
  // Page 3's codes are all still resident.
  EXPECT_EQ(Pass(3, third), std::vector<GbCode>{});
}

TEST_F(FarthestCache, NeverEvictsACodeOfTheCurrentPage) {
  // Codes 0..93 on page 1; page 2 has codes 0..92 and the new code 94.
  // Code 0 is used again only on page 2 (its next use after page 2 is
  // never), code 93 on page 3: without the page rule code 0 would go.
  std::vector<GbCode> first, second;
  for (int n = 0; n < 94; ++n) first.push_back(Code(n));
  for (int n = 0; n < 93; ++n) second.push_back(Code(n));
  second.push_back(Code(94));
  future.Begin();
  future.Page(1, ListOf(first));
  future.Page(2, ListOf(second));
  future.Page(3, ListOf({Code(93)}));
  future.End();
  Pass(1, first);
  EXPECT_EQ(Pass(2, second), std::vector<GbCode>{Code(93)});
}

TEST_F(FarthestCache, PastTheRecordTheQueueOrderDecides) {
  std::vector<GbCode> first;
  for (int n = 0; n < 94; ++n) first.push_back(Code(n));
  future.Begin();
  future.Page(1, ListOf(first));
  future.Page(3, ListOf({}));  // a gap: the record ends after page 1
  future.End();
  Pass(1, first);
  EXPECT_EQ(Pass(2, {Code(94)}), std::vector<GbCode>{Code(0)});
}

// The fewest downloads for the pages (farthest next use, never a code of
// the current page), computed plainly.
uint64_t ReferenceBound(const std::vector<std::vector<GbCode>>& pages, size_t slots) {
  std::set<GbCode> resident;
  uint64_t downloads = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::set<GbCode> on_page(pages[p].begin(), pages[p].end());
    for (GbCode code : pages[p]) {
      if (resident.count(code)) continue;
      if (resident.size() == slots) {
        GbCode victim = 0;
        size_t victim_next = 0;
        for (GbCode r : resident) {
          if (on_page.count(r)) continue;
          size_t next = p + 1;
          while (next < pages.size() &&
                 std::find(pages[next].begin(), pages[next].end(), r) == pages[next].end()) {
            ++next;
          }
          if (victim == 0 || next > victim_next) victim = r, victim_next = next;
        }
        resident.erase(victim);
      }
      resident.insert(code);
      ++downloads;
    }
  }
  return downloads;
}

// Prints documents as the print job does (pre-scan, then download pass and
// emission page by page), into memory.
struct Printout {
  std::string pcl;
  std::vector<std::vector<GbCode>> page_codes;
  uint64_t downloads = 0;
};

Printout PrintDocuments(const std::vector<std::string>& docs, uint8_t hpsoft, bool farthest,
                        const std::string& font_path) {
  PrintSettings settings;
  settings.HPSOFT = hpsoft;
  settings.PAGESIZE = 6;
  settings.LINEWIDTH = 40;
  settings.FontFileName = font_path;
  settings.EVICTION = farthest ? Eviction::kFarthest : Eviction::kQueue;
  ScriptedOperator op;
  RecordingProgress progress;
  auto owned = std::make_unique<MemoryPort>();
  MemoryPort* port = owned.get();
  tv::Expected<std::unique_ptr<PrintSession>> started =
      PrintSession::Start(settings, std::move(owned), op, progress);
  EXPECT_TRUE(started);
  if (!started) return {};
  PrintSession& session = **started;

  // The pipeline's page printer, watched page by page.
  struct Watch : PagePrinter {
    PrintSession& session;
    Printout& out;
    Watch(PrintSession& s, Printout& o) : session(s), out(o) {}
    tv::Status PrintPage(const PrintedPage& p) override {
      const PageCodeList& list = session.list();
      out.page_codes.emplace_back(list.gb_codes.begin(), list.gb_codes.begin() + list.count);
      tv::Status printed = session.page_printer().PrintPage(p);
      EXPECT_EQ(session.cache().CheckInvariants(&list), "") << "after page " << p.number;
      return printed;
    }
  };

  Printout out;
  Watch watch(session, out);
  for (const std::string& doc : docs) {
    TempFile file(doc);
    EXPECT_TRUE(session.input().Open(file.path()));
    EXPECT_TRUE(session.PrintDocument("A.GB", watch));
    EXPECT_TRUE(session.input().Close());
  }
  for (const auto& [page_number, to_send] : progress.started) out.downloads += to_send;
  session.printer().Flush();
  out.pcl = port->received;
  return out;
}

// Documents of many pages over a few hundred characters, some frequent and
// most rare, so that one to three soft fonts fill up and reuse slots.
std::string ZipfDocument(std::mt19937& rng, int chars) {
  std::vector<double> weights;
  for (int r = 0; r < 600; ++r) weights.push_back(1.0 / (r + 1));
  std::discrete_distribution<int> rank(weights.begin(), weights.end());
  std::string doc;
  for (int i = 0; i < chars; ++i) {
    const GbCode code = Code(15 * 94 + rank(rng) * 5);
    doc += static_cast<char>(GbRowByte(code));
    doc += static_cast<char>(GbCellByte(code));
    if (rng() % 17 == 0) doc += "\r\n";
    if (rng() % 29 == 0) doc += " ok ";
  }
  return doc;
}

// Where each character that is not a space was printed, and what it shows.
std::vector<std::tuple<int, int, int>> Inked(const pcl2png::DecodedPage& page) {
  std::vector<std::tuple<int, int, int>> marks;
  for (const pcl2png::PrintedMark& m : page.marks) {
    if (!m.chinese && m.byte == ' ') continue;
    const int shown = m.chinese ? page.chinese[m.chinese_index].shown.value_or(-1) : m.byte;
    marks.emplace_back(m.x, m.y, shown);
  }
  return marks;
}

TEST(FarthestEviction, SamePagesAsTheQueueOrderAndTheFewestDownloads) {
  TempFile font(tv::test::SyntheticFontFile(24, false));
  std::mt19937 rng(7);
  uint64_t queue_total = 0, farthest_total = 0;
  for (int trial = 0; trial < 6; ++trial) {
    const uint8_t hpsoft = static_cast<uint8_t>(1 + trial % 3);
    // Two files in one run: the cache carries over from one to the next.
    const std::vector<std::string> docs = {ZipfDocument(rng, 3000), ZipfDocument(rng, 2000)};
    const Printout queue = PrintDocuments(docs, hpsoft, false, font.path());
    const Printout farthest = PrintDocuments(docs, hpsoft, true, font.path());
    if (::testing::Test::HasFailure()) return;

    auto identify = [](const pcl2png::Glyph48& g) {
      return tv::test::IdentifySyntheticGlyph(g, 24, 0);
    };
    pcl2png::PclDecoder a(identify), b(identify);
    a.Decode(queue.pcl);
    b.Decode(farthest.pcl);
    ASSERT_EQ(a.errors(), std::vector<std::string>{});
    ASSERT_EQ(b.errors(), std::vector<std::string>{});
    ASSERT_EQ(a.pages().size(), b.pages().size());
    for (size_t p = 0; p < a.pages().size(); ++p) {
      // The same characters at the same places; spaces print nothing, and
      // the farthest order's shifted lines leave those at a line's end out.
      ASSERT_EQ(Inked(a.pages()[p]), Inked(b.pages()[p])) << "trial " << trial << " page " << p;
    }
    EXPECT_EQ(static_cast<uint64_t>(b.downloads()), farthest.downloads);

    // No order beats the offline optimum over both files (the record of
    // future uses ends with each file, so farthest next use is optimal only
    // within one).
    EXPECT_GE(farthest.downloads, ReferenceBound(farthest.page_codes, hpsoft * 94u));
    queue_total += queue.downloads;
    farthest_total += farthest.downloads;
  }
  EXPECT_LT(farthest_total, queue_total);
}

TEST(FarthestEviction, OneFileNeedsExactlyTheBound) {
  TempFile font(tv::test::SyntheticFontFile(24, false));
  std::mt19937 rng(11);
  for (uint8_t hpsoft = 1; hpsoft <= 2; ++hpsoft) {
    const std::vector<std::string> docs = {ZipfDocument(rng, 4000)};
    const Printout farthest = PrintDocuments(docs, hpsoft, true, font.path());
    EXPECT_EQ(farthest.downloads, ReferenceBound(farthest.page_codes, hpsoft * 94u));
  }
}

}  // namespace
}  // namespace tv::tolvane

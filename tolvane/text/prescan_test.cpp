/*
 * Checks the counting pass that runs over a text before it is printed: how many pages fall in the
 * print range, how often each glyph is used on them, and how many pages the pass reads to find
 * out. The tests build a text as literal bytes, put it in a ReaderHarness and scan it through
 * RunScan, whose reader keeps a tally in a shared counter. Some then read pages again from the
 * same state, which holds only because the scan puts the input back at its start. The last test
 * compares the scan that also tells the encoding with a plain scan by the reader it chose.
 */
#include "tolvane/text/prescan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvane/text/encoding_detect.h"
#include "tolvane/text/text_test_support.h"

namespace tv::tolvane {
namespace {

using testing::ReaderHarness;

// A page reader that counts its calls (tests run single-threaded).
int reader_calls = 0;
// A page reader gets nothing but the page state, so the tally has to live outside it, in
// reader_calls.
void CountingReader(PageReadState& state) {
  ++reader_calls;
  ReadGbHzPage(state);
}

// `reads` can exceed `pages`: a page before the range is read to get past it but is not counted.
struct Scan {
  uint64_t pages;
  int reads;
};

Scan RunScan(ReaderHarness& h, PendingUses& uses) {
  // The counter outlives a scan, and one test scans twice, so each scan starts it from zero.
  reader_calls = 0;
  const tv::Expected<uint64_t> pages = CountPendingUses(h.state, CountingReader, h.range, uses);
  EXPECT_TRUE(pages.ok());
  return {pages.ok() ? *pages : 0, reader_calls};
}

bool AllZero(const PendingUses& uses) {
  for (uint32_t n : uses) {
    if (n != 0) return false;
  }
  return true;
}

TEST(PreScan, EmptyFileIsOnePage) {
  ReaderHarness h("", {});
  PendingUses uses;
  // Filled with a nonzero value so that the zeros checked below must come from the scan itself.
  uses.fill(7);
  const Scan scan = RunScan(h, uses);
  EXPECT_EQ(scan.pages, 1u);
  EXPECT_EQ(scan.reads, 1);
  EXPECT_TRUE(AllZero(uses));
}

TEST(PreScan, FinalFfAddsNoPage) {
  // The FF ends page 1 and nothing follows it, so no page 2 begins; in the second text the single
  // `c` after the FF is enough to begin one.
  ReaderHarness one("ab\f", {});
  ReaderHarness two("ab\fc", {});
  PendingUses uses;
  EXPECT_EQ(RunScan(one, uses).pages, 1u);
  EXPECT_EQ(RunScan(two, uses).pages, 2u);
}

TEST(PreScan, CountsEveryOccurrenceOnPrintedPagesAndRewinds) {
  // Five times on page 1, twice on page 2; HZ left open at the end.
  ReaderHarness h("\xB0\xA1\xB0\xA1x\xB0\xA1\n\xB0\xA1\xB0\xA1\xB0\xA2\f\xB0\xA1~{0!\f~{AB", {});
  PendingUses uses;
  EXPECT_EQ(RunScan(h, uses).pages, 3u);
  // Five uses on page 1 and two on page 2, where `0!` in HZ mode (30 21) is the same character as
  // B0 A1.
  EXPECT_EQ(uses[GbGlyphKey(0xB0A1)], 7u);
  EXPECT_EQ(uses[GbGlyphKey(0xB0A2)], 1u);
  EXPECT_EQ(uses[GbGlyphKey(0xC1C2)], 1u);
  // HZ mode left on from page 3 would make the print pass misread the start of page 1.
  EXPECT_FALSE(h.state.HzMode);
  EXPECT_EQ(h.input.Offset(), 0u);
  // The print pass sees the same first page.
  ReadGbHzPage(h.state);
  EXPECT_EQ(h.list.count, 2);
}

// The reader counts each code's uses on a page as it lists it: more than
// a byte holds on one page, nothing carried over to the next page, nor
// into a list made anew between pages.
TEST(PreScan, PageCountsHoldManyUsesAndStartEmpty) {
  std::string row;
  for (int i = 0; i < 40; ++i) row += "\xB0\xA1";
  std::string text;
  for (int line = 0; line < 10; ++line) text += row + "\n";  // 400 uses on page 1
  text += "\f\xB0\xA2\xB0\xA1\f\xB0\xA2";
  // 80 bytes a line hold exactly the 40 two-byte characters of a row, and 66 lines leave ample
  // room for the ten rows on page 1.
  ReaderHarness h(text, {.pagesize = 66, .linewidth = 80});
  PendingUses uses;
  EXPECT_EQ(RunScan(h, uses).pages, 3u);
  EXPECT_EQ(uses[GbGlyphKey(0xB0A1)], 401u);
  EXPECT_EQ(uses[GbGlyphKey(0xB0A2)], 2u);

  ReadGbHzPage(h.state);
  EXPECT_EQ(h.list.UsesOf(GbCode(0xB0A1)), 400);
  ReadGbHzPage(h.state);
  EXPECT_EQ(h.list.UsesOf(GbCode(0xB0A1)), 1);
  EXPECT_EQ(h.list.UsesOf(GbCode(0xB0A2)), 1);
  h.list.Create(h.list.PageCodeLimit);
  ReadGbHzPage(h.state);
  EXPECT_EQ(h.list.UsesOf(GbCode(0xB0A1)), 0);
  EXPECT_EQ(h.list.UsesOf(GbCode(0xB0A2)), 1);
}

TEST(PreScan, RangeExcludingEveryPage) {
  struct Range {
    uint32_t first, from, to;
  };
  for (const Range r : {Range{1, 5, 3}, Range{9, 1, 8}}) {
    SCOPED_TRACE(std::to_string(r.first) + " " + std::to_string(r.from) + "-" +
                 std::to_string(r.to));
    ReaderHarness h("\xB0\xA1\f\xB0\xA2\f\xB0\xA3\f\xB0\xA4", {});
    h.range.first_number = r.first;
    h.range.from = r.from;
    h.range.to = r.to;
    PendingUses uses;
    const Scan scan = RunScan(h, uses);
    EXPECT_EQ(scan.pages, 0u);
    EXPECT_TRUE(AllZero(uses));
    // 1, 5-3: pages 1..3 are read, the number after 3 passes PrintTo.
    EXPECT_EQ(scan.reads, r.first > r.to ? 1 : static_cast<int>(r.to - r.first + 1));
  }
}

TEST(PreScan, RangeInTheMiddleStopsAfterPrintTo) {
  ReaderHarness h("\xB0\xA1\f\xB0\xA2\f\xB0\xA3\f\xB0\xA4\f\xB0\xA5", {});
  // The five pages are numbered 5 to 9: page 5 is read but not counted, 6 and 7 are counted, and 8
  // is never read.
  h.range.first_number = 5;
  h.range.from = 6;
  h.range.to = 7;
  PendingUses uses;
  const Scan scan = RunScan(h, uses);
  EXPECT_EQ(scan.pages, 2u);
  EXPECT_EQ(scan.reads, 3);
  EXPECT_EQ(uses[GbGlyphKey(0xB0A1)], 0u);
  EXPECT_EQ(uses[GbGlyphKey(0xB0A2)], 1u);
  EXPECT_EQ(uses[GbGlyphKey(0xB0A3)], 1u);
  EXPECT_EQ(uses[GbGlyphKey(0xB0A4)], 0u);
}

TEST(PreScan, SubEndsTheScan) {
  ReaderHarness h("\xB0\xA1\f\x1a\xB0\xA2\f\xB0\xA3", {});
  PendingUses uses;
  EXPECT_EQ(RunScan(h, uses).pages, 1u);
  EXPECT_EQ(uses[GbGlyphKey(0xB0A2)], 0u);
}

// The totals must hold more than 16 bits. At 42 * 44 = 1848 characters a page, 37 pages take 68376
// of the 70000, and the other 1624 make page 38.
TEST(PreScan, CharacterUsedMoreThan65535Times) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += "\xB0\xA1";
  ReaderHarness h(bytes, {});
  PendingUses uses;
  const Scan scan = RunScan(h, uses);
  EXPECT_EQ(uses[GbGlyphKey(0xB0A1)], 70000u);
  // 42 characters a line, 44 lines a page.
  EXPECT_EQ(scan.pages, (70000u + 42 * 44 - 1) / (42 * 44));
}

TEST(PreScan, TellingScansWithTheReaderItChose) {
  // Each file is told by evidence, and the pass counts what a pass with
  // that reader alone counts, whichever way the first buffer pointed.
  const std::string ni = "\xE4\xBD\xA0";  // U+4F60
  std::string chinese;                    // enough to settle the verdict at the start
  for (int i = 0; i < 300; ++i) chinese += ni + "\xE5\xA5\xBD";
  // 1200 bytes, used twice in a case below: 2400 bytes of GB2312 after 1800 of UTF-8, where the
  // verdict must turn to GB2312.
  std::string gb;
  for (int i = 0; i < 300; ++i) gb += "\xC4\xE3\xBA\xC3";
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t to;  // the last page in range
    AutoEncoding told;
  };
  const Case cases[] = {
      {"UTF-8 Chinese", ni + "\xE5\xA5\xBD\f\xE4\xB8\x96", 99, AutoEncoding::kUtf8},
      {"GB2312", "\xC4\xE3\xBA\xC3\f\xC4\xE3", 99, AutoEncoding::kGbHz},
      {"HZ", "~{<:Ky~}\n", 99, AutoEncoding::kGbHz},
      {"empty", "", 99, AutoEncoding::kGbHz},
      {"ASCII past the first buffer, then UTF-8", std::string(kInputBufferSize + 10, 'a') + ni, 99,
       AutoEncoding::kUtf8},
      {"ASCII past the first buffer, then GB2312",
       std::string(kInputBufferSize + 10, 'a') + "\xC4\xE3", 99, AutoEncoding::kGbHz},
      {"UTF-8, a few stray bytes late", chinese + std::string(kInputBufferSize, 'x') + "\x92", 99,
       AutoEncoding::kUtf8},
      {"UTF-8 at first, GB2312 after the first buffer",
       chinese + std::string(kInputBufferSize, 'x') + gb + gb, 99, AutoEncoding::kGbHz},
      {"UTF-8, the range ends early", ni + "\f" + ni + "\f" + ni, 1, AutoEncoding::kUtf8},
      {"byte-order mark, then GB2312", "\xEF\xBB\xBF\xC4\xE3", 99, AutoEncoding::kUtf8},
      {"UTF-16 byte-order mark", std::string("\xFF\xFE\x2D\x4E\x1A\x4E", 6), 99,
       AutoEncoding::kUtf16Le},
      {"a GB character that is also a UTF-8 sequence", "\xC5\xA3", 99, AutoEncoding::kGbHz},
      {"GB2312 cut by the end", "ab\xD6\xAB\xF5", 99, AutoEncoding::kGbHz},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two harnesses on the same bytes, since a scan changes the state it is given, including
    // not_in_font, compared below.
    ReaderHarness told_h(c.bytes, {});
    ReaderHarness alone(c.bytes, {});
    told_h.range.to = alone.range.to = c.to;
    PendingUses uses, expected_uses;
    const tv::Expected<TellingScan> told =
        ScanPendingUsesTellingUtf8(told_h.state, ReadGbHzPage, told_h.range, uses);
    ASSERT_TRUE(told.ok());
    EXPECT_EQ(told->verdict.encoding, c.told);
    // The flag stands for UTF-8 alone, so it must be false for the UTF-16 case too.
    EXPECT_EQ(told->utf8, c.told == AutoEncoding::kUtf8);
    const tv::Expected<uint64_t> pages =
        ScanPendingUses(alone.state, told->reader, alone.range, expected_uses);
    ASSERT_TRUE(pages.ok());
    EXPECT_EQ(told->pages, *pages);
    EXPECT_EQ(told_h.state.not_in_font, alone.state.not_in_font);
    EXPECT_EQ(std::vector<uint32_t>(uses.begin(), uses.end()),
              std::vector<uint32_t>(expected_uses.begin(), expected_uses.end()));
  }
}

}  // namespace
}  // namespace tv::tolvane

// Test support: a page reader set up on given bytes and settings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tolvane/text/page_invariants.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane::testing {

// A file holding the given bytes, removed when done.
using TempFile = tv::test::ScratchFile;

struct ReaderSetup {
  uint8_t pagesize = 44;
  uint8_t linewidth = 84;
  uint8_t hpsoft = 8;
  bool hzskip = false;
};

// Everything a page reader needs, on a file of the given bytes.
class ReaderHarness {
 public:
  ReaderHarness(const std::string& bytes, ReaderSetup setup) : file_(bytes) {
    state.options.hz_skip = setup.hzskip;
    page.Create(setup.pagesize, setup.linewidth);
    list.Create(static_cast<uint16_t>(setup.hpsoft * 94));
    if (!input.Open(file_.path())) std::abort();
  }

  // The lines of the page, trailing empty lines left out.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int n = 1; n <= page.PageSize(); ++n) {
      const auto line = page.Line(n);
      lines.emplace_back(line.begin(), line.end());
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  std::vector<GbCode> Codes() const {
    return {list.gb_codes.begin(), list.gb_codes.begin() + list.count};
  }

  PageBuffer page;
  PageCodeList list;
  InputFile input;
  PageReadState state{input, page, list};
  PageRange range;

 private:
  TempFile file_;
};

// Reads the bytes page by page with `fast` and with `rules`, its
// rule-by-rule twin, and holds every page of one against the other's: the
// lines, the codes and each code's uses, HZ mode and where the input
// stands. Each page must also be sound and read something. Returns the
// pages read.
inline int ExpectSamePages(const std::string& bytes, ReaderSetup setup, PageReader fast,
                           PageReader rules) {
  ReaderHarness h(bytes, setup);
  ReaderHarness twin(bytes, setup);
  int pages = 0;
  while (!h.input.AtEnd()) {
    const uint64_t before = h.input.Offset();
    fast(h.state);
    rules(twin.state);
    ++pages;
    SCOPED_TRACE("page " + std::to_string(pages));
    EXPECT_GT(h.input.Offset(), before) << "the page read nothing";
    const std::string fault = CheckPageInvariants(h.page, h.list);
    EXPECT_EQ(fault, "");
    bool same = h.Lines() == twin.Lines() && h.Codes() == twin.Codes() &&
                h.state.HzMode == twin.state.HzMode && h.input.Offset() == twin.input.Offset();
    for (const GbCode code : h.Codes())
      same = same && h.list.UsesOf(code) == twin.list.UsesOf(code);
    EXPECT_TRUE(same) << "the fast path and the rules read different pages";
    if (!fault.empty() || !same || h.input.Offset() == before) break;
  }
  EXPECT_TRUE(twin.input.AtEnd());
  return pages;
}

// Random texts for holding a fast path against its twin: `rounds` texts of
// 1000 to 101000 bytes made of `tokens`. Two picks in three are among four
// common tokens (the first four, or in every other round the four after
// the first three), the third any token, so that texts are mostly of one
// kind of item and still cross every other item and input buffer refills.
// Each text is read on pages and lines of random sizes (and HZSKIP at
// random when `random_hzskip`).
inline void ExpectFastPathReadsThePagesOfTheRules(std::span<const char* const> tokens,
                                                  unsigned seed, int rounds, PageReader fast,
                                                  PageReader rules, bool random_hzskip = false) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    std::string bytes;
    const size_t size = 1000 + random() % 100000;
    const size_t common = round % 2 ? 3 : 0;
    while (bytes.size() < size) {
      const size_t pick = random() % 3 ? common + random() % 4 : random() % tokens.size();
      bytes += tokens[pick];
    }
    ReaderSetup setup{.pagesize = static_cast<uint8_t>(1 + random() % 80),
                      .linewidth = static_cast<uint8_t>(1 + random() % 254),
                      .hpsoft = static_cast<uint8_t>(1 + random() % 2)};
    if (random_hzskip) setup.hzskip = random() % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectSamePages(bytes, setup, fast, rules);
  }
}

}  // namespace tv::tolvane::testing

/*
 * Holds the BIG5 page reader to exact lines and code lists on small inputs, and to a second
 * reading of the same bytes on large ones. Each test builds a ReaderHarness from a string of input
 * bytes and reads it a page at a time; a further read on the same harness takes up the input where
 * the page before stopped, so the order of calls is the order of pages. Expected characters are
 * written as GB codes or looked up with Big5ToGb, as the rules of the reader do.
 */
#include "tolvane/text/big5_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "tolvane/text/big5_table.h"
#include "tolvane/text/page_invariants.h"
#include "tolvane/text/page_reader.h"
#include "tolvane/text/text_test_support.h"

namespace tv::tolvane {
namespace {

using testing::ExpectFastPathReadsThePagesOfTheRules;
using testing::ReaderHarness;
using testing::ReaderSetup;
using Lines = std::vector<std::string>;
using Codes = std::vector<GbCode>;

// The two bytes of a GbCode as they stand in a line.
std::string Gb(GbCode code) {
  // The row byte comes first, the order in which the reader copies a character into the line.
  return {static_cast<char>(GbRowByte(code)), static_cast<char>(GbCellByte(code))};
}

// Reads one page and checks what every page must satisfy.
void ReadPage(ReaderHarness& h) {
  ReadBig5Page(h.state);
  EXPECT_EQ(CheckPageInvariants(h.page, h.list), "");
}

// One input that must fit on a single page, with what the page must hold. A code stands in codes
// once, at its first appearance, however often the lines repeat it.
struct Case {
  const char* name;
  std::string input;
  Lines lines;
  Codes codes;
};

TEST(ReadBig5PageTest, Cases) {
  const GbCode one = 0xD2BB;   // A440
  const GbCode yao = 0xC3B4;   // A45C, its trail byte a backslash
  const GbCode body = 0xCCE5;  // C5E9 and CA5E
  const GbCode square = kWhiteSquare;
  // A hex escape takes in every hex digit after it, so a literal is split where a letter such as b
  // follows one.
  const Case cases[] = {
      {"empty input", "", {}, {}},
      {"trail bytes 0x40 and 0x5C are part of the character",
       "\xA4\x40\xA4\x5C@\\",
       {Gb(one) + Gb(yao) + "@\\"},
       {one, yao}},
      {"bad trail byte: space", "\xA4 x", {"??x"}, {}},
      {"bad trail byte: LF, swallowed, the line goes on", "a\xA4\nb", {"a??b"}, {}},
      {"bad trail bytes 0x7F, 0x80, 0xA0, 0xFF, 0x3F",
       "\xA4\x7F\xA4\x80\xA4\xA0\xA4\xFF\xA4\x3F",
       {"??????????"},
       {}},
      {"lead byte at the end is dropped", "ab\xA4", {"ab"}, {}},
      {"bytes 0xFA..0xFE dropped alone",
       "\xFA\x41\xFE\xA4\x40\xFC",
       {std::string("A").append(Gb(one))},
       {one}},
      {"other bytes dropped", "\x01\x80\xA0\xFF\x1B\x7F", {"\x7F"}, {}},
      {"HZ escapes are text", "~{~}~~", {"~{~}~~"}, {}},
      {"GB bytes are read as BIG5", "\xB9\xFA", {Gb(Big5ToGb(0xB9, 0xFA))}, {Big5ToGb(0xB9, 0xFA)}},
      {"two traditional variants listed once", "\xC5\xE9\xCA\x5E", {Gb(body) + Gb(body)}, {body}},
      {"white square listed once",
       "\xA1\xBC\xA3\xC0\xC9\x40\xF9\xFE",
       {Gb(square) + Gb(square) + Gb(square) + Gb(square)},
       {square}},
      {"CR dropped, LF ends a line", "a\r\nb\rc\n\nd", {"a", "bc", "", "d"}, {}},
      {"SUB ends the input",
       "a\x1A"
       "b\xA4\x40",
       {"a"},
       {}},
      {"SUB as a trail byte ends the input", "a\xA4\x1A\xA4\x40", {"a"}, {}},
      {"TAB", "\tx\tab", {"        x       ab"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderHarness h(c.input, ReaderSetup{});
    ReadPage(h);
    EXPECT_EQ(h.Lines(), c.lines);
    EXPECT_EQ(h.Codes(), c.codes);
    // Dropped bytes must be consumed too, and after SUB the rest of the input counts as gone.
    EXPECT_TRUE(h.input.AtEnd());
  }
}

TEST(ReadBig5PageTest, PageEndsAndWhatFollows) {
  {
    SCOPED_TRACE("FF");
    ReaderHarness h("a\fb", ReaderSetup{});
    ReadPage(h);
    EXPECT_EQ(h.Lines(), Lines{"a"});
    ReadPage(h);
    EXPECT_EQ(h.Lines(), Lines{"b"});
  }
  {
    SCOPED_TRACE("all lines used");
    ReaderHarness h("a\nb\nc\n", ReaderSetup{.pagesize = 2});
    ReadPage(h);
    EXPECT_EQ(h.Lines(), (Lines{"a", "b"}));
    // The LF after b was consumed with the full page; otherwise this page would open with an empty
    // line.
    ReadPage(h);
    EXPECT_EQ(h.Lines(), Lines{"c"});
    EXPECT_TRUE(h.input.AtEnd());
  }
  {
    SCOPED_TRACE("line full: a character is never split");
    // With three of four columns used, the two-byte character still goes in whole, so the line
    // ends up five bytes long, one over its width.
    ReaderHarness h(
        "abc\xA4\x40"
        "de",
        ReaderSetup{.linewidth = 4});
    ReadPage(h);
    EXPECT_EQ(h.Lines(), (Lines{"abc" + Gb(0xD2BB), "de"}));
  }
  {
    SCOPED_TRACE("a bad trail byte fills the line like a character");
    // The LF is swallowed as the trail byte, so it is the full width, not the LF, that puts "de"
    // on a new line.
    ReaderHarness h("abc\xA4\nde", ReaderSetup{.linewidth = 4});
    ReadPage(h);
    EXPECT_EQ(h.Lines(), (Lines{"abc??", "de"}));
  }
}

// BIG5 codes that give distinct GB codes other than the white square.
std::vector<std::pair<uint8_t, uint8_t>> DistinctCharacters(size_t n) {
  // Several BIG5 codes can map to one GB code, so the set keeps only the first of them. The result
  // is shorter than n if the lead bytes run out, which the caller has to check.
  std::vector<std::pair<uint8_t, uint8_t>> found;
  std::set<GbCode> used;
  for (int lead = 0xA4; lead <= 0xC5 && found.size() < n; ++lead) {
    for (int trail = 0x40; trail <= 0xFE && found.size() < n; ++trail) {
      if (!IsBig5Trail(static_cast<uint8_t>(trail))) continue;
      GbCode code = Big5ToGb(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
      if (code != kWhiteSquare && used.insert(code).second) {
        found.emplace_back(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
      }
    }
  }
  return found;
}

TEST(ReadBig5PageTest, PageEndsWhenCountReachesTheLimit) {
  // HPSOFT 1: 94 slots. 95 distinct characters on one source line, with
  // repeats of the first between them.
  const auto chars = DistinctCharacters(95);
  ASSERT_EQ(chars.size(), 95u);
  std::string input;
  for (const auto& [lead, trail] : chars) {
    input += {static_cast<char>(lead), static_cast<char>(trail)};
    input += {static_cast<char>(chars[0].first), static_cast<char>(chars[0].second)};
  }
  input += "x\n";
  // The first page takes 94 new characters and 93 repeats, 374 bytes, so it wraps once at 254
  // before the list is full.
  ReaderHarness h(input, ReaderSetup{.linewidth = 254, .hpsoft = 1});
  ReadPage(h);
  ASSERT_EQ(h.list.count, 94);
  EXPECT_EQ(h.list.gb_codes[93], Big5ToGb(chars[93].first, chars[93].second));
  // The page ended right after the 94th character: its repeat of the first
  // and the rest of the source line go to the next page.
  ReadPage(h);
  EXPECT_EQ(h.Codes(), (Codes{Big5ToGb(chars[0].first, chars[0].second),
                              Big5ToGb(chars[94].first, chars[94].second)}));
  const GbCode first = Big5ToGb(chars[0].first, chars[0].second);
  EXPECT_EQ(h.Lines(), Lines{Gb(first) + Gb(h.list.gb_codes[1]) + Gb(first) + "x"});
}

TEST(ReadBig5PageTest, LeavesHzModeAlone) {
  // Following the escapes would leave the mode false from either start, so only the start at true
  // would show a change.
  for (bool hz_mode : {false, true}) {
    ReaderHarness h("~{AB~}\n~}", ReaderSetup{});
    h.state.HzMode = hz_mode;
    ReadPage(h);
    EXPECT_EQ(h.Lines(), (Lines{"~{AB~}", "~}"}));
    EXPECT_EQ(h.state.HzMode, hz_mode);
  }
}

TEST(ReadBig5PageTest, EveryBig5CodeReadsTheSameWithAndWithoutHzskip) {
  std::string input;
  for (int lead = 0xA1; lead <= 0xF9; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (IsBig5Trail(static_cast<uint8_t>(trail))) {
        input += {static_cast<char>(lead), static_cast<char>(trail)};
      }
    }
    input += '\n';
  }
  // Each lead byte has 157 trail bytes, so its source line is 314 bytes long and wraps into 254
  // and 60.
  ReaderHarness off(input, ReaderSetup{.pagesize = 255, .linewidth = 254, .hpsoft = 87});
  ReaderHarness on(input,
                   ReaderSetup{.pagesize = 255, .linewidth = 254, .hpsoft = 87, .hzskip = true});
  int pages = 0;
  while (!off.input.AtEnd()) {
    // The bound ends the test if a reader stops consuming input.
    ASSERT_LT(++pages, 100);
    ReadPage(off);
    ReadPage(on);
    ASSERT_EQ(off.Lines(), on.Lines());
    ASSERT_EQ(off.Codes(), on.Codes());
    for (const std::string& line : off.Lines()) {
      ASSERT_EQ(line.find("??"), std::string::npos);
    }
  }
  // The loop watches only the other harness, so this one's end is checked separately.
  EXPECT_TRUE(on.input.AtEnd());
}

// A lone lead byte among the tokens pairs with the first byte of the next one: A4 before A4 40
// reads as the character A4A4 and then "@", which shifts the character boundaries.
TEST(ReadBig5PageTest, FastPathReadsThePagesOfTheRules) {
  // Text of the items the fast path takes (characters, ASCII words, runs
  // of spaces, line ends) and of those it leaves to the rules, mostly
  // characters or mostly ASCII, long enough to cross input buffer refills.
  static const char* const kTokens[] = {
      "\xA4\x40", "\xA4\x5C", "\xB0\xEA", "Debian ", "    ", "x",    "0123456789abcdefghij",
      "\xF9\xFE", "\xA1\x40", "\xA4",     "\xA4 ",   "\x80", "\xFF", "~",
      "\x7F",     "\r\n",     "\n",       "\r",      "\t",   "\f",   "\x01"};
  ExpectFastPathReadsThePagesOfTheRules(kTokens, 11, 30, ReadBig5Page, ReadBig5PageByRules);
}

}  // namespace
}  // namespace tv::tolvane

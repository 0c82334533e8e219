/*
 * Checks the GB/HZ page reader in two ways. A table of small inputs states the lines, codes and
 * HzMode that each page must give, and both ReadGbHzPage and ReadGbHzPageByRules must give them.
 * Long and random inputs have no written answers, so there the two readers are held against each
 * other. Within a table case the pages are read in order from one state, because the input
 * position and HzMode carry over from page to page.
 */
#include "tolvane/text/gb_hz_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tolvane/text/page_invariants.h"
#include "tolvane/text/page_reader.h"
#include "tolvane/text/text_test_support.h"

namespace tv::tolvane {
namespace {

using testing::ExpectFastPathReadsThePagesOfTheRules;
using testing::ExpectSamePages;
using testing::ReaderHarness;
using testing::ReaderSetup;

struct ExpectedPage {
  std::vector<std::string> lines;  // trailing empty lines left out
  std::vector<GbCode> codes = {};
  // True when a page ends inside GB mode, at an FF or the code limit for example; the next page
  // then starts in that mode. In "~{AB\fCD~}e" the CD of the second page still reads as C3C4. An
  // LF that ends the page clears the mode first.
  bool hz_mode = false;  // after the page
};

// The strings are given as literals without a length, so a NUL byte in one would cut it short
// there. A hex escape takes in all hex digits after it, which is why "\xB0\xA1" and "AB" must be
// written as two literals.
struct ReaderCase {
  const char* name;
  std::string input;
  ReaderSetup setup;
  std::vector<ExpectedPage> pages;  // every page until the input ends
};

// `count` distinct codes from B0A1 on.
std::string DistinctCodes(int count, std::vector<GbCode>* codes = nullptr) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    // A row has 94 cells, A1 to FE, so i = 93 gives B0FE and i = 94 moves on to B1A1.
    const GbCode code =
        MakeGbCode(static_cast<uint8_t>(0xB0 + i / 94), static_cast<uint8_t>(0xA1 + i % 94));
    bytes += static_cast<char>(GbRowByte(code));
    bytes += static_cast<char>(GbCellByte(code));
    if (codes) codes->push_back(code);
  }
  return bytes;
}

// The same codes in HZ form (7-bit bytes), for GB mode.
std::string HzCodes(int count) {
  std::string bytes = DistinctCodes(count);
  // B0 A1 becomes 30 21, the text "0!". The bytes mean these codes only in GB mode, so the caller
  // puts "~{" before them.
  for (char& b : bytes) b = static_cast<char>(static_cast<uint8_t>(b) - 0x80);
  return bytes;
}

std::vector<GbCode> DistinctCodeList(int count) {
  std::vector<GbCode> codes;
  // Only the list is wanted here; the returned bytes are dropped.
  DistinctCodes(count, &codes);
  return codes;
}

// A line closes once it holds 6 bytes or more, and a Chinese character is not split, so a line can
// reach 7: "abcde" has 5 bytes, B0A1 still goes on it, and "z" starts the next line.
const ReaderSetup kNarrow{.pagesize = 4, .linewidth = 6};

const std::vector<ReaderCase>& Cases() {
  // Some results follow from limits met together. With hpsoft 1 a page ends at its 94th distinct
  // code, so 93 codes written twice stay on one page. At linewidth 254 a line takes 127
  // characters: the first 93 and 34 of the repeats, which leaves the repeats from byte 68 on for
  // the second line. A line closed by being full is not closed again by the LF after it, so
  // "abcdef" and CR LF at width 6 give an empty line too.
  static const std::vector<ReaderCase> cases = {
      {"EmptyInput", "", kNarrow, {{{}}}},
      {"LineOfExactlyLinewidthThenCrLf", "abcdef\r\nxy", kNarrow, {{{"abcdef", "", "xy"}}}},
      {"LinewidthMinusOneThenChinese",
       "abcde\xB0\xA1z",
       kNarrow,
       {{{"abcde\xB0\xA1", "z"}, {0xB0A1}}}},
      {"ChineseNeverSplit",
       "\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4",
       {.pagesize = 4, .linewidth = 5},
       {{{"\xB0\xA1\xB0\xA2\xB0\xA3", "\xB0\xA4"}, {0xB0A1, 0xB0A2, 0xB0A3, 0xB0A4}}}},
      {"BareCrDropped", "ab\rcd\r\ref", {.pagesize = 4, .linewidth = 4}, {{{"abcd", "ef"}}}},
      {"LfAndCrLfEndALineOnce",
       "a\nb\r\nc\n\nd",
       {.pagesize = 6, .linewidth = 6},
       {{{"a", "b", "c", "", "d"}}}},
      {"PageEndsWhenLinesUsed",
       "a\nb\nc",
       {.pagesize = 2, .linewidth = 6},
       {{{"a", "b"}}, {{"c"}}}},
      {"FfAfterFullPageGivesEmptyPage",
       "a\nb\n\fc",
       {.pagesize = 2, .linewidth = 6},
       {{{"a", "b"}}, {{}}, {{"c"}}}},
      {"FfEndsPageAndIsConsumed", "ab\fcd\f", kNarrow, {{{"ab"}}, {{"cd"}}}},
      {"TildeEscapesInAsciiMode", "~~ ~} ~a", {.pagesize = 4, .linewidth = 20}, {{{"~ ~} ~a"}}}},
      // "~" before a GB character prints, and so does the character, whole.
      {"TildeThenGbCharacter",
       "~\xB0\xA1\xB2\xB3~\r\xB4\xB5",
       {.pagesize = 4, .linewidth = 20},
       {{{"~\xB0\xA1\xB2\xB3~\xB4\xB5"}, {0xB0A1, 0xB2B3, 0xB4B5}}}},
      {"TildeFillsLineBeforeGbCharacter",
       "abcde~\xB0\xA1\nabcd~\xB0\xA1",
       kNarrow,
       {{{"abcde~", "\xB0\xA1", "abcd~\xB0\xA1"}, {0xB0A1}}}},
      {"TildeEndsPageBeforeGbCharacter",
       "a~\xB0\xA1",
       {.pagesize = 1, .linewidth = 2},
       {{{"a~"}}, {{"\xB0\xA1"}, {0xB0A1}}}},
      {"TildeThenRowByteAtEnd", "~\xB0", kNarrow, {{{"~"}}}},
      {"TildeThenDroppedHighByte", "~\xF8x~\x80y", kNarrow, {{{"~x~y"}}}},
      {"TildeThenControlByte", "~\tx~\x01y", {.pagesize = 4, .linewidth = 20}, {{{"~       x~y"}}}},
      {"TildeLfJoinsLines", "ab~\ncd", kNarrow, {{{"abcd"}}}},
      {"TildeCrLfJoinsLines",
       "ab~\r\ncd~\r\r\nef",
       {.pagesize = 4, .linewidth = 20},
       {{{"abcdef"}}}},
      {"TildeCrThenOtherByte", "a~\rx~\r{b", {.pagesize = 4, .linewidth = 20}, {{{"a~x~{b"}}}},
      {"TildeCrAtEnd", "a~\r\r", kNarrow, {{{"a"}}}},
      {"TildeAtEnd", "ab~", kNarrow, {{{"ab"}}}},
      {"TildeFfAppendsTildeThenEndsPage", "a~\fb", kNarrow, {{{"a~"}}, {{"b"}}}},
      {"GbModeLetters", "~{AB~}x", kNarrow, {{{"\xC1\xC2x"}, {0xC1C2}}}},
      {"GbModeSpaceCrAndTildeTilde", "~{ \r~~~}", kNarrow, {{{" ??"}}}},
      {"GbModeFirstByteOutOfRowRange", "~{xy\x01z~}", kNarrow, {{{"????"}}}},
      {"GbModeOddByteTakesLf", "~{A\nBC~}", kNarrow, {{{"??\xC2\xC3"}, {0xC2C3}}}},
      {"GbModeLfEndsLineAndMode", "~{AB\nCD", kNarrow, {{{"\xC1\xC2", "CD"}, {0xC1C2}}}},
      {"GbModeAcceptsEightBitCharacters",
       "~{\xB0\xA1"
       "AB~}",
       kNarrow,
       {{{"\xB0\xA1\xC1\xC2"}, {0xB0A1, 0xC1C2}}}},
      {"GbModeLastByteDropped", "~{ABC", kNarrow, {{{"\xC1\xC2"}, {0xC1C2}, true}}},
      {"GbModeOnAcrossFf",
       "~{AB\fCD~}e",
       kNarrow,
       {{{"\xC1\xC2"}, {0xC1C2}, true},
        {{"\xC3\xC4"
          "e"},
         {0xC3C4}}}},
      {"GbModeOnAcrossLineFill",
       "~{ABCD",
       {.pagesize = 1, .linewidth = 2},
       {{{"\xC1\xC2"}, {0xC1C2}, true}, {{"\xC3\xC4"}, {0xC3C4}, true}}},
      {"GbModeOffAfterLfClosesLastLine",
       "~{AB\nCD",
       {.pagesize = 1, .linewidth = 6},
       {{{"\xC1\xC2"}, {0xC1C2}}, {{"CD"}}}},
      {"FullLineThenLfInGbMode",
       "~{AB\nCD",
       {.pagesize = 4, .linewidth = 2},
       {{{"\xC1\xC2", "", "CD"}, {0xC1C2}}}},
      {"TildeBraceInAsciiModeIsText", "~}~", kNarrow, {{{"~}"}}}},
      {"HzskipRowsBecomeUnknown",
       "\xAA\xA1\xAF\xFE\xB0\xA1~{*!~}",
       {.pagesize = 4, .linewidth = 20, .hzskip = true},
       {{{"????\xB0\xA1??"}, {0xB0A1}}}},
      {"RowsTenToFifteenListedWithoutHzskip",
       "\xAA\xA1\xAF\xFE",
       kNarrow,
       {{{"\xAA\xA1\xAF\xFE"}, {0xAAA1, 0xAFFE}}}},
      {"SameCodeListedOnce",
       "\xB0\xA1\xB0\xA1x\xB0\xA1",
       {.pagesize = 4, .linewidth = 20},
       {{{"\xB0\xA1\xB0\xA1x\xB0\xA1"}, {0xB0A1}}}},
      {"RowByteThenNonCellByte",
       "\xB0\nx\xB0"
       "a",
       kNarrow,
       {{{"??x??"}}}},
      {"RowByteAtEnd", "ab\xB0", kNarrow, {{{"ab"}}}},
      {"DroppedBytes", "\x01\x1b\x80\xA0\xF8x\xFE\xFF\x7F", kNarrow, {{{"x\x7F"}}}},
      {"SubEndsInput",
       "ab\x1a"
       "cd\fef",
       kNarrow,
       {{{"ab"}}}},
      {"SubAfterRowByte", "ab\xB0\x1a\xA1", kNarrow, {{{"ab"}}}},
      {"SubAfterTilde", "ab~\x1a{", kNarrow, {{{"ab"}}}},
      {"Tab", "a\tb\t\tc", {.pagesize = 4, .linewidth = 40}, {{{"a       b               c"}}}},
      {"TabStopsAtRoom",
       "abcdefghi\tz",
       {.pagesize = 4, .linewidth = 10},
       {{{"abcdefghi  ", "z"}}}},
      {"TabFillsToLinewidth", "abcdefg\tz", {.pagesize = 4, .linewidth = 8}, {{{"abcdefg ", "z"}}}},
      {"CodeLimitInMidLine",
       DistinctCodes(94) + "xyz\xB0\xA1",
       {.pagesize = 4, .linewidth = 254, .hpsoft = 1},
       {{{DistinctCodes(94)}, DistinctCodeList(94)}, {{"xyz\xB0\xA1"}, {0xB0A1}}}},
      {"CodeLimitInMidRun",
       DistinctCodes(96),
       {.pagesize = 4, .linewidth = 254, .hpsoft = 1},
       {{{DistinctCodes(94)}, DistinctCodeList(94)}, {{"\xB1\xA1\xB1\xA2"}, {0xB1A1, 0xB1A2}}}},
      {"CodeLimitReachedOnLastByte",
       DistinctCodes(94),
       {.pagesize = 1, .linewidth = 254, .hpsoft = 1},
       {{{DistinctCodes(94)}, DistinctCodeList(94)}}},
      {"RepeatsDoNotReachCodeLimit",
       DistinctCodes(93) + DistinctCodes(93),
       {.pagesize = 4, .linewidth = 254, .hpsoft = 1},
       {{{DistinctCodes(93) + DistinctCodes(34), DistinctCodes(93).substr(68)},
         DistinctCodeList(93)}}},
      {"GbModeOnAcrossCodeLimit",
       "~{" + HzCodes(94) + "AB~}x",
       {.pagesize = 4, .linewidth = 254, .hpsoft = 1},
       {{{DistinctCodes(94)}, DistinctCodeList(94), true}, {{"\xC1\xC2x"}, {0xC1C2}}}},
  };
  return cases;
}

// GoogleTest finds this by argument lookup, so it must stay in the namespace of ReaderCase.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class ReaderCaseTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCaseTest, Pages) {
  const ReaderCase& c = GetParam();
  for (const PageReader reader : {ReadGbHzPage, ReadGbHzPageByRules}) {
    SCOPED_TRACE(reader == ReadGbHzPage ? "ReadGbHzPage" : "ReadGbHzPageByRules");
    // Made anew for each reader, so that the second one also starts at the first byte, in ASCII
    // mode.
    ReaderHarness h(c.input, c.setup);
    for (size_t i = 0; i < c.pages.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      // Goes on where the page before stopped; the harness must outlive the loop over the pages.
      reader(h.state);
      EXPECT_EQ(h.Lines(), c.pages[i].lines);
      EXPECT_EQ(h.Codes(), c.pages[i].codes);
      EXPECT_EQ(h.state.HzMode, c.pages[i].hz_mode);
      // Any text returned here fails the test and is shown in the message.
      EXPECT_EQ(CheckPageInvariants(h.page, h.list), "");
    }
    // Catches a case that lists too few pages. An FF as the last byte starts no further page:
    // "ab\fcd\f" is two pages.
    EXPECT_TRUE(h.input.AtEnd());
  }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(GbHz, ReaderCaseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GbHzReader, NewPageClearsSeenTableAndList) {
  // B0A2 is on both pages on purpose. If its use count were kept from the first page, the second
  // would take it as already listed and leave it out.
  ReaderHarness h("\xB0\xA1\xB0\xA2\f\xB0\xA2", {});
  ReadGbHzPage(h.state);
  EXPECT_EQ(h.list.count, 2);
  ReadGbHzPage(h.state);
  EXPECT_EQ(h.Codes(), std::vector<GbCode>{0xB0A2});
}

// Reads every page of the input with ReadGbHzPage, checking each one and
// holding it against the rule-by-rule reader; returns the pages.
int ReadAllPages(const std::string& bytes, ReaderSetup setup) {
  return ExpectSamePages(bytes, setup, ReadGbHzPage, ReadGbHzPageByRules);
}

// The last "~" of each unit meets the "a" of the next, so it prints as text, while "~{" and "~}"
// switch the mode in every unit. With no LF, lines close only by being full.
TEST(GbHzReader, MegabyteWithoutLineEnds) {
  // Mixed ASCII, 8-bit GB and HZ, no line end anywhere.
  std::string bytes;
  while (bytes.size() < (1u << 20)) bytes += "abc\xB0\xA1~{AB~}\t\xD7\xFE~";
  // A page holds at most 60 lines of 255 bytes, 15300 in all, so a megabyte must take more than
  // one.
  EXPECT_GT(ReadAllPages(bytes, {.pagesize = 60, .linewidth = 254}), 1);
}

TEST(GbHzReader, RandomBytesOverManySettings) {
  // The seed is fixed, so each run makes the same inputs and a failing round can be repeated.
  std::mt19937 random(20240601);
  for (int round = 0; round < 40; ++round) {
    std::string bytes(4000 + random() % 20000, '\0');
    // Bias towards the bytes the reader treats specially.
    // SUB is left out: it would end the input at once.
    static constexpr char kSpecial[] = "~{}\r\n\f\t\xa1\xf7\xfe ";
    for (char& b : bytes) {
      // About one byte in four comes from kSpecial; the -1 keeps its closing NUL out of the draw.
      b = random() % 4 == 0 ? kSpecial[random() % (sizeof kSpecial - 1)]
                            : static_cast<char>(random());
      // The draw over all byte values can still give SUB, so it is replaced afterwards.
      if (b == kSub) b = '~';
    }
    // The remainders are raised by 1 so that no setting is 0. At linewidth 1 a single Chinese
    // character already overfills the line.
    const ReaderSetup setup{.pagesize = static_cast<uint8_t>(1 + random() % 255),
                            .linewidth = static_cast<uint8_t>(1 + random() % 254),
                            .hpsoft = static_cast<uint8_t>(1 + random() % 3),
                            .hzskip = random() % 2 == 0};
    SCOPED_TRACE("round " + std::to_string(round));
    ReadAllPages(bytes, setup);
  }
}

TEST(GbHzReader, RandomTextOverManySettings) {
  // Text made of the items the fast path takes and of those it leaves to
  // the rules, long enough to cross input buffer refills: mostly Chinese
  // characters (the first tokens), or mostly ASCII words and runs of
  // spaces (the next ones), as in running text.
  static const char* const kTokens[] = {
      "\xB0\xA1", "\xD6\xD0", "\xA1\xA3", "Debian ", "    ", "x",     "0123456789abcdefghij",
      "\xAA\xA1", "\xF7\xFE", "\xB0",     "\xF8",    "a",    "Z",     " ",
      "~~",       "~{",       "~}",       "~",       "\r\n", "\n",    "\r",
      "\t",       "\f",       "0!",       "AB",      "wx",   "~\r\n", "\x01",
      "\x7F",     "\x80",     "\xFF",     "{",       "}"};
  ExpectFastPathReadsThePagesOfTheRules(kTokens, 7, 40, ReadGbHzPage, ReadGbHzPageByRules,
                                        /*random_hzskip=*/true);
}

}  // namespace
}  // namespace tv::tolvane

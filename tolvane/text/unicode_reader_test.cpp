#include "tolvane/text/unicode_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/unicode/gb2312.h"
#include "common/unicode/utf16.h"
#include "common/unicode/utf8.h"
#include "tolvane/text/page_invariants.h"
#include "tolvane/text/text_test_support.h"

namespace tv::tolvane {
namespace {

using testing::ExpectFastPathReadsThePagesOfTheRules;
using testing::ReaderHarness;
using testing::ReaderSetup;

// A line written with GbCodes as "<XXXX>".
std::string Shown(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<uint8_t>(line[i]);
    if (b < 0xA1 || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    char text[8];
    std::snprintf(text, sizeof text, "<%02X%02X>", b, static_cast<uint8_t>(line[i + 1]));
    out += text;
    ++i;
  }
  return out;
}

struct Pages {
  std::vector<std::vector<std::string>> lines;  // per page, shown
  std::vector<std::vector<uint32_t>> keys;      // per page, with a Unicode font
  uint32_t not_in_font = 0;
};

Pages ReadAll(ReaderHarness& h, PageReader reader) {
  Pages pages;
  for (int guard = 0; guard < 1000 && !h.input.AtEnd(); ++guard) {
    reader(h.state);
    EXPECT_EQ(CheckPageInvariants(h.page, h.list), "");
    std::vector<std::string> shown;
    for (const std::string& line : h.Lines()) shown.push_back(Shown(line));
    pages.lines.push_back(shown);
    if (h.list.glyph_refs) {
      std::vector<uint32_t> keys;
      for (int i = 0; i < h.list.count; ++i) keys.push_back(h.list.KeyAt(i));
      pages.keys.push_back(keys);
    }
    pages.not_in_font += h.list.not_in_font;
  }
  return pages;
}

using Lines = std::vector<std::string>;

// A text that fills one page: its lines and the characters not in the font.
struct OnePageCase {
  const char* what;
  std::string text;
  Lines expected;
  uint32_t not_in_font;
};

void ExpectOnePage(std::span<const OnePageCase> cases, PageReader reader) {
  for (const OnePageCase& c : cases) {
    ReaderHarness h(c.text, ReaderSetup{});
    const Pages pages = ReadAll(h, reader);
    ASSERT_EQ(pages.lines.size(), 1u) << c.what;
    EXPECT_EQ(pages.lines[0], c.expected) << c.what;
    EXPECT_EQ(pages.not_in_font, c.not_in_font) << c.what;
  }
}

TEST(Utf8ReaderTest, WithAGb2312FontEveryCharacterGoesToAGbCode) {
  const OnePageCase cases[] = {
      {"simplified",
       "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C\xE3\x80\x82",
       {"<C4E3><BAC3><A3AC><CAC0><BDE7><A1A3>"},
       0},
      {"traditional to simplified", "\xE5\x9C\x8B\xE9\xAB\x94", {"<B9FA><CCE5>"}, 0},
      {"narrow characters with a GB code",
       "\xC3\xA9 \xCE\xB1\xD0\xAF\xE2\x94\x80",
       {"<A8A6> <A6C1><A7C1><A9A4>"},
       0},
      {"kana has codes, hangul and emoji none",
       "\xE3\x81\x82\xED\x95\x9C\xF0\x9F\x98\x80",
       {"<A4A2><A1F5><A1F5>"},
       2},
      {"stand-ins: no-break space, superscript two, yen",
       "a\xC2\xA0"
       "b\xC2\xB2\xC2\xA5",
       {"a b2<A3A4>"},
       0},
      {"invalid sequences",
       "a\xFF"
       "b\xC0\xAF"
       "c\xED\xA0\x80",
       {"a??b??c??"},
       0},
      {"byte-order mark and a combining mark",
       "\xEF\xBB\xBF"
       "e\xCC\x81",
       {"e"},
       0},
      {"TAB, CR LF, and ~ as itself", "a\tb\r\n~{x", {"a       b", "~{x"}, 0},
  };
  ExpectOnePage(cases, ReadUtf8Page);
}

TEST(Utf8ReaderTest, PageGeometryAsTheOtherReaders) {
  // A character that no longer fits ends the line before it, FF ends the
  // page, and the page ends when its distinct codes reach the slot count.
  {
    ReaderHarness h(
        "a\xE4\xBD\xA0"
        "b\xE4\xBD\xA0\xE5\xA5\xBD\x0C"
        "z",
        ReaderSetup{.linewidth = 3});
    const Pages pages = ReadAll(h, ReadUtf8Page);
    EXPECT_EQ(pages.lines, (std::vector<Lines>{{"a<C4E3>", "b<C4E3>", "<BAC3>"}, {"z"}}));
  }
  {
    std::string text;
    for (char32_t c = 0x4E00; text.size() < 95 * 3; ++c) {
      if (tv::unicode::UnicodeToGb2312(c) != 0) tv::unicode::AppendUtf8(c, text);
    }
    ReaderHarness h(text, ReaderSetup{.hpsoft = 1});
    ReadUtf8Page(h.state);
    EXPECT_EQ(h.list.count, 94);
    ReadUtf8Page(h.state);
    EXPECT_EQ(h.list.count, 1);
    EXPECT_TRUE(h.input.AtEnd());
  }
}

TEST(Utf8ReaderTest, CharactersCutByTheInputBufferAreWhole) {
  // Characters across the 32768-byte buffer's end, at each offset.
  for (size_t lead = kInputBufferSize - 3; lead <= kInputBufferSize; ++lead) {
    std::string text(lead, 'a');
    text += "\xF0\x9F\x98\x80\xE4\xBD\xA0\xE4\xBD";  // emoji, then a cut character
    ReaderHarness h(text, ReaderSetup{.pagesize = 255, .linewidth = 254});
    const Pages pages = ReadAll(h, ReadUtf8Page);
    std::string all;
    for (const Lines& page : pages.lines) {
      for (const std::string& line : page) all += line;
    }
    EXPECT_EQ(all, std::string(lead, 'a') + "<A1F5><C4E3>??") << lead;
    EXPECT_EQ(pages.not_in_font, 1u);
  }
}

TEST(Utf8ReaderTest, FastPathReadsThePagesOfTheRules) {
  // Text of the items the fast path takes (characters, ASCII words, runs
  // of spaces, line ends) and of those it leaves to the rules, mostly
  // characters or mostly ASCII, long enough to cross input buffer refills.
  static const char* const kTokens[] = {"\xE4\xB8\xAD",
                                        "\xE6\x96\x87",
                                        "\xE3\x80\x82",
                                        "Debian ",
                                        "    ",
                                        "x",
                                        "0123456789abcdefghij",
                                        "\xC3\xA9",
                                        "\xE4\xB8",
                                        "\xFF",
                                        "~",
                                        "\x7F",
                                        "\r\n",
                                        "\n",
                                        "\r",
                                        "\t",
                                        "\f",
                                        "\x01"};
  ExpectFastPathReadsThePagesOfTheRules(kTokens, 13, 20, ReadUtf8Page,
                                        UnicodeReaderByRules(ReadUtf8Page));
}

TEST(Gb18030ReaderTest, DecodesToUnicodeThenPrintsAsUtf8Does) {
  const OnePageCase cases[] = {
      {"GB2312 characters", "\xD6\xD0\xCE\xC4", {"<D6D0><CEC4>"}, 0},
      {"a GBK traditional character", "\x87\xF8", {"<B9FA>"}, 0},
      {"four-byte hangul, euro sign", "\x83\x30\xE1\x31\xA2\xE3", {"<A1F5><A1F5>"}, 2},
      {"invalid: the line end kept; 80 the euro sign", "\xD6\n\x80x", {"??", "<A1F5>x"}, 1},
  };
  ExpectOnePage(cases, ReadGb18030Page);
}

// UTF-16 of the code points, in either byte order.
std::string Utf16(std::u32string_view text, bool big_endian) {
  std::string out;
  for (const char32_t c : text) tv::unicode::AppendUtf16(c, big_endian, out);
  return out;
}

TEST(Utf16ReaderTest, PagesAsTheUtf8ReaderMakesOfTheSameText) {
  // Long enough to cut characters at buffer ends; U+4E1A holds the byte
  // 0x1A, which must not end a UTF-16 input.
  std::u32string text;
  const std::u32string_view pieces[] = {U"\u4E2D\u6587 ", U"abc\t~{",      U"\U0001F600", U"\n",
                                        U"\u4E1A\u7EE9",  U"\u00E9\u3042", U"\f",         U"xyz"};
  for (int i = 0; text.size() < 40000; ++i) text += pieces[(i * 7 + i / 3) % std::size(pieces)];
  std::string utf8;
  for (const char32_t c : text) tv::unicode::AppendUtf8(c, utf8);
  const ReaderSetup setup{.pagesize = 20, .linewidth = 60};
  ReaderHarness u8(utf8, setup);
  const Pages expected = ReadAll(u8, ReadUtf8Page);
  ASSERT_GT(expected.lines.size(), 10u);
  struct Case {
    std::string bytes;
    PageReader reader;
  };
  const Case cases[] = {{Utf16(text, false), ReadUtf16LePage},
                        {Utf16(text, true), ReadUtf16BePage},
                        {"\xFF\xFE" + Utf16(text, false), ReadUtf16Page},
                        {"\xFE\xFF" + Utf16(text, true), ReadUtf16Page}};
  for (const Case& c : cases) {
    ReaderHarness h(c.bytes, setup);
    const Pages pages = ReadAll(h, c.reader);
    EXPECT_EQ(pages.lines, expected.lines);
    EXPECT_EQ(pages.not_in_font, expected.not_in_font);
  }
}

TEST(CjkReaderTest, JapaneseAndKoreanPrintAsTheirUtf8Does) {
  // The same sentence in each encoding and in UTF-8, repeated past the
  // input buffer so that codes are cut at its end.
  struct Case {
    const char* what;
    std::string text;
    std::string utf8;
    PageReader reader;
  };
  const std::string japanese_utf8 =
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3"
      "\x83\x88\xE3\x80\x81\xEF\xBD\xB6\xEF\xBE\x85\xE3\x80\x82\n";
  const Case cases[] = {
      {"Shift_JIS",
       "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x81\x41\xB6\xC5\x81\x42\n",
       japanese_utf8, ReadShiftJisPage},
      {"EUC-JP",
       "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA1\xA2\x8E\xB6\x8E\xC5"
       "\xA1\xA3\n",
       japanese_utf8, ReadEucJpPage},
      {"EUC-KR", "\xC7\xD1\xB1\xB9\xBE\xEE \xC5\xD8\xBD\xBA\xC6\xAE, \xF9\xD3\xED\xAE.\n",
       "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8, \xE6\xBC\xA2\xE5"
       "\xAD\x97.\n",
       ReadEucKrPage},
  };
  for (const Case& c : cases) {
    std::string text, utf8;
    while (text.size() < 3 * kInputBufferSize) text += c.text, utf8 += c.utf8;
    const ReaderSetup setup{.pagesize = 30, .linewidth = 50};
    ReaderHarness h(text, setup), u8(utf8, setup);
    const Pages pages = ReadAll(h, c.reader);
    const Pages expected = ReadAll(u8, ReadUtf8Page);
    EXPECT_EQ(pages.lines, expected.lines) << c.what;
    EXPECT_EQ(pages.not_in_font, expected.not_in_font) << c.what;
  }
}

TEST(Utf16ReaderTest, InvalidUnitsAndTheEndOfTheText) {
  const OnePageCase cases[] = {
      {"a lone high surrogate, then a letter", std::string("\x00\xD8\x61\x00", 4), {"??a"}, 0},
      {"a lone low surrogate", std::string("\x00\xDC", 2), {"??"}, 0},
      {"the SUB character ends the text", std::string("a\0\x1A\0b\0", 6), {"a"}, 0},
      {"an odd byte at the end", std::string("a\0b", 3), {"a??"}, 0},
  };
  ExpectOnePage(cases, ReadUtf16LePage);
}

TEST(Utf8ReaderTest, WithAUnicodeFontEveryGlyphIsKeyedOnItsPage) {
  // Records: U+25A1 0, U+3042 1, U+4E2D 2, U+56FD 3, U+570B 4, U+D55C 5;
  // the keys are given in the order the text meets the glyphs.
  const std::vector<char32_t> points = {0x25A1, 0x3042, 0x4E2D, 0x56FD, 0x570B, 0xD55C};
  UnicodeGlyphMap glyphs(points);
  // country (traditional), middle, han, a, an emoji, country again; page
  // two: body (traditional: neither it nor its simplified form is in the
  // font), middle.
  ReaderHarness h(
      "\xE5\x9C\x8B\xE4\xB8\xAD\xED\x95\x9C\xE3\x81\x82\xF0\x9F\x98\x80\xE5\x9C\x8B\x0C"
      "\xE9\xAB\x94\xE4\xB8\xAD",
      ReaderSetup{});
  h.state.unicode.glyphs = &glyphs;
  const Pages pages = ReadAll(h, ReadUtf8Page);
  EXPECT_EQ(pages.lines,
            (std::vector<Lines>{{"<A1A1><A1A2><A1A3><A1A4><A1A5><A1A1>"}, {"<A1A1><A1A2>"}}));
  EXPECT_EQ(pages.keys, (std::vector<std::vector<uint32_t>>{{0, 1, 2, 3, 4}, {4, 1}}));
  std::vector<uint32_t> records;
  for (uint32_t key = 0; key < glyphs.KeyCount(); ++key) {
    records.push_back(glyphs.RecordOf(GlyphKey(key)));
  }
  EXPECT_EQ(records, (std::vector<uint32_t>{4, 2, 5, 1, 0}));
  // Looked up again, a character keeps its key; one the font lacks has none.
  EXPECT_EQ(glyphs.Find(0x4E2D), 1u);
  EXPECT_EQ(glyphs.Find(0x9AD4), kNoGlyph);
  EXPECT_EQ(glyphs.Find(0x1F600), kNoGlyph);
  EXPECT_EQ(glyphs.KeyCount(), 5u);
  EXPECT_EQ(pages.not_in_font, 2u);
}

}  // namespace
}  // namespace tv::tolvane

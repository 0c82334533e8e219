// LINEBREAK=RULES through the readers: one table of texts and the lines
// they break into, read in each encoding, with both kinds of font file,
// by each reader and by its rule-by-rule twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/unicode/gb2312.h"
#include "common/unicode/utf8.h"
#include "tests/support/text_convert.h"
#include "tolvane/text/gb_hz_reader.h"
#include "tolvane/text/page_invariants.h"
#include "tolvane/text/page_reader.h"
#include "tolvane/text/text_test_support.h"
#include "tolvane/text/unicode_reader.h"

namespace tv::tolvane {
namespace {

using testing::ReaderHarness;
using testing::ReaderSetup;
using Lines = std::vector<std::string>;  // pages apart by "--"

constexpr const char* kNextPage = "--";

// Handles code points up to U+FFFF only, in one to three bytes: U+4E2D becomes E4 B8 AD.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code points of a small Unicode font: what the table's texts use.
std::vector<char32_t> FontPoints() {
  // The white square is added by hand, as the string below lacks it. ASCII is left out, since
  // lines hold it as plain bytes that LineText copies without asking the font.
  std::vector<char32_t> points = {0x25A1};
  const std::string text = "我你他中文字人大小天上下、。，：；？！（）「」『』【】《》〈〉〔〕";
  for (size_t i = 0; i < text.size();) {
    const auto d =
        tv::unicode::DecodeUtf8(reinterpret_cast<const uint8_t*>(text.data()) + i,
                                reinterpret_cast<const uint8_t*>(text.data()) + text.size());
    points.push_back(d.code);
    i += static_cast<size_t>(d.length);
  }
  // UnicodeGlyphMap searches its points by halves and needs them strictly increasing, hence the
  // sort and the removal of duplicates.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// A page's line as UTF-8: GbCodes through GB2312, PageRefs through the
// page's list and the font's code points.
std::string LineText(const std::string& line, const PageCodeList& list,
                     const UnicodeGlyphMap& glyphs, const std::vector<char32_t>& points) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<uint8_t>(line[i]);
    // Bytes below 0xA1 stand for themselves. From 0xA1 up a byte opens a pair, unless it is the
    // line's last and has no partner.
    if (b < 0xA1 || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    const auto c = static_cast<uint8_t>(line[++i]);
    if (list.glyph_refs) {
      // The two bytes give a position in this page's list, the list gives the key, and the key's
      // record is the index into points, because the map was built on that same vector.
      const GlyphKey key = list.KeyAt(PageRef::OfBytes(b, c).position());
      AppendUtf8(out, points[glyphs.RecordOf(key)]);
    } else {
      AppendUtf8(out, tv::unicode::Gb2312ToUnicode(MakeGbCode(b, c)));
    }
  }
  return out;
}

struct Reading {
  const char* name;
  const char* charset;  // what the text is converted to; nullptr: as it stands (HZ)
  PageReader reader;
  bool unicode_font;
};

// Reads the whole input page by page and returns its lines as UTF-8, so that every encoding and
// font kind can be held against one expected list. On the way it checks each page's invariants and
// use counts.
Lines ReadAll(const std::string& bytes, const Reading& r, uint8_t width, uint8_t pagesize) {
  ReaderHarness h(bytes, ReaderSetup{.pagesize = pagesize, .linewidth = width});
  h.state.options.line_break = true;
  h.state.options.hang_room = kMostHangRoom;
  // Must live as long as glyphs, which keeps only a view of it.
  const std::vector<char32_t> points = FontPoints();
  // One map serves all pages, so a glyph keeps its key from page to page while its position in the
  // page's list may change.
  UnicodeGlyphMap glyphs(points);
  if (r.unicode_font) h.state.unicode.glyphs = &glyphs;
  Lines lines;
  // The limit of 50 pages ends the loop even if a reader stops making progress.
  for (int page = 0; page < 50 && !h.input.AtEnd(); ++page) {
    r.reader(h.state);
    EXPECT_EQ(CheckPageInvariants(h.page, h.list, true), "") << r.name;
    // What the pre-scan adds up: each glyph's uses on the page, as the
    // lines hold it.
    for (int i = 0; r.unicode_font && i < h.list.count; ++i) {
      int in_lines = 0;
      for (const std::string& line : h.Lines()) {
        for (size_t j = 0; j + 1 < line.size(); ++j) {
          // An ASCII byte is stepped over singly and a character as a pair, so a second byte is
          // never mistaken for a first one.
          if (static_cast<uint8_t>(line[j]) <= 0xA0) continue;
          in_lines +=
              PageRef::OfBytes(static_cast<uint8_t>(line[j]), static_cast<uint8_t>(line[j + 1]))
                  .position() == i;
          ++j;
        }
      }
      // A character moved to the next page must not count here. In "「我」你「文" at width 10 the first
      // page keeps one 「, although the text has two.
      EXPECT_EQ(h.state.unicode.ref_of[h.list.KeyAt(i)].uses, in_lines) << r.name;
    }
    // The same check for pages of GbCodes, whose counts are kept by code and not by glyph key.
    for (int i = 0; !h.list.glyph_refs && i < h.list.count; ++i) {
      const GbCode code = h.list.gb_codes[i];
      int in_lines = 0;
      for (const std::string& line : h.Lines()) {
        for (size_t j = 0; j + 1 < line.size(); ++j) {
          if (static_cast<uint8_t>(line[j]) <= 0xA0) continue;
          in_lines +=
              MakeGbCode(static_cast<uint8_t>(line[j]), static_cast<uint8_t>(line[j + 1])) == code;
          ++j;
        }
      }
      EXPECT_EQ(h.list.UsesOf(code), in_lines) << r.name;
    }
    if (page > 0) lines.push_back(kNextPage);
    // Converted before the next page is read, since a PageRef has meaning only with the list of
    // its own page.
    for (const std::string& line : h.Lines())
      lines.push_back(LineText(line, h.list, glyphs, points));
  }
  return lines;
}

struct Case {
  const char* what;
  std::string text;  // UTF-8, or HZ when `hz`
  uint8_t width;
  uint8_t pagesize;
  Lines lines;
  bool hz = false;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(LineBreakRules, TextsBreakAlikeInEveryEncoding) {
  // Widths count bytes of the page's lines, two for a hanzi or full-width mark. At width 10, 我你他中文
  // fills the line and 。 still follows as bytes 11 and 12, while a 「 at bytes 9 and 10 would end
  // the line and so moves down. At width 254 a line can hold 255 bytes at most: 127 hanzi take 254
  // and the mark would need 256, so the last hanzi goes down with it. With a pagesize of 1,
  // whatever moves down starts the next page.
  const Case cases[] = {
      {"a closing mark hangs past the end", "我你他中文。字", 10, 9, {"我你他中文。", "字"}},
      {"two closing marks hang", "我你他中文。」字", 10, 9, {"我你他中文。」", "字"}},
      {"an ASCII closing mark hangs", "我你他中文,字", 10, 9, {"我你他中文,", "字"}},
      {"a space hangs", "abcdefgh ij", 8, 9, {"abcdefgh ", "ij"}},
      {"an opening mark at the end moves down", "我你他中「文」", 10, 9, {"我你他中", "「文」"}},
      {"opening marks in a row move down together", "我你他「『文", 10, 9, {"我你他", "「『文"}},
      {"a word cut by the end moves down", "中文 abcdef", 8, 9, {"中文 ", "abcdef"}},
      {"a word moves down with the opening mark before it", "中文（abc", 8, 9, {"中文", "（abc"}},
      {"a word longer than a line is cut", "abcdefghijkl", 8, 9, {"abcdefgh", "ijkl"}},
      {"a word after a hanzi is a word of its own", "我你他abcd", 8, 9, {"我你他", "abcd"}},
      {"no room to hang: the character before moves down",
       Repeat("中", 127) + "。字",
       254,
       9,
       {Repeat("中", 126), "中。字"}},
      {"at the page's end a closing mark hangs",
       "我你他中文。字",
       10,
       1,
       {"我你他中文。", kNextPage, "字"}},
      {"at the page's end a word goes to the next page",
       "中文abcdef",
       8,
       1,
       {"中文", kNextPage, "abcdef"}},
      {"at the page's end an opening mark goes to the next page",
       "我你他中「文",
       10,
       1,
       {"我你他中", kNextPage, "「文"}},
      {"an opening mark the page used before goes to the next page",
       "「我」你「文",
       10,
       1,
       {"「我」你", kNextPage, "「文"}},
      {"a line ended by LF is left alone", "中文「\n」abc", 8, 9, {"中文「", "」abc"}},
      {"HZ: an opening mark in GB mode goes to the next page in GB mode",
       "~{VPNDVP!8VP~}ab",
       8,
       1,
       {"中文中", kNextPage, "「中ab"},
       true},
      {"HZ: a word after GB mode goes to the next page",
       "~{VPND~}abcdef",
       8,
       1,
       {"中文", kNextPage, "abcdef"},
       true},
  };
  // Some entries share a reader and differ only in the font, which decides whether the lines hold
  // GbCodes or PageRefs.
  const Reading readings[] = {
      {"GB", "GB2312", ReadGbHzPage, false},
      {"GB by rules", "GB2312", ReadGbHzPageByRules, false},
      {"GB, Unicode font", "GB2312", ReadGbHzPageToGlyphs, true},
      {"BIG5", "BIG5", ReadBig5Page, false},
      {"BIG5, Unicode font", "BIG5", ReadBig5UnicodePage, true},
      {"UTF-8", "UTF-8", ReadUtf8Page, false},
      {"UTF-8, Unicode font", "UTF-8", ReadUtf8Page, true},
      {"UTF-8, Unicode font, by rules", "UTF-8", UnicodeReaderByRules(ReadUtf8Page), true},
      {"GB18030", "GB18030", ReadGb18030Page, false},
      {"UTF-16LE, Unicode font", "UTF-16LE", ReadUtf16LePage, true},
      {"UTF-16LE by rules", "UTF-16LE", UnicodeReaderByRules(ReadUtf16LePage), false},
  };
  for (const Case& c : cases) {
    for (const Reading& r : readings) {
      // HZ texts go unconverted to these two readers. Between ~{ and ~} the letters VP are 0x56
      // 0x50, which with the high bits set are D6 D0, the GB2312 code of 中. When 「 moves to the
      // next page, that page must still begin in GB mode, or the VP behind it would come out as
      // letters.
      if (c.hz && r.reader != ReadGbHzPage && r.reader != ReadGbHzPageByRules) continue;
      const std::optional<std::string> bytes =
          c.hz ? c.text : tv::test::ConvertText(c.text, "UTF-8", r.charset);
      // Stops the test here when the conversion fails, because the next statement dereferences the
      // result.
      ASSERT_TRUE(bytes.has_value()) << c.what << " in " << r.charset;
      EXPECT_EQ(ReadAll(*bytes, r, c.width, c.pagesize), c.lines) << c.what << ", " << r.name;
    }
  }
}

// Off, the same text is cut after LINEWIDTH bytes wherever that falls.
TEST(LineBreakRules, OffCutsAtTheWidth) {
  ReaderHarness h(*tv::test::ConvertText("我你他中「文。abcdefgh", "UTF-8", "GB2312"),
                  ReaderSetup{.linewidth = 10});
  ReadGbHzPage(h.state);
  // This page holds GbCodes, so LineText does not consult the map; it is made only to fill the
  // parameter.
  const std::vector<char32_t> points = FontPoints();
  UnicodeGlyphMap glyphs(points);
  Lines lines;
  for (const std::string& line : h.Lines()) lines.push_back(LineText(line, h.list, glyphs, points));
  // The first line is five characters of two bytes, with the opening mark left at its end; the
  // second is 4 bytes of 文。 and 6 letters, which cuts the word.
  EXPECT_EQ(lines, (Lines{"我你他中「", "文。abcdef", "gh"}));
}

}  // namespace
}  // namespace tv::tolvane

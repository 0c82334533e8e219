#include "tolvane/printer/page_title.h"

#include <gtest/gtest.h>

#include "tests/support/text_convert.h"
#include "tolvane/text/unicode_reader.h"

namespace tv::tolvane {
namespace {

std::string Gb(const std::string& utf8) {
  return tv::test::ConvertText(utf8, "UTF-8", "GB2312").value_or("(not GB2312)");
}

// A title read as UTF-8 for a font file in GB2312 order: on a page that
// lists none of its characters, its bytes are the GB2312 text, control
// characters gone, cut between whole characters at the line's width.
TEST(PageTitleTest, ReadAsTextIsCutToTheLineWithoutControls) {
  const struct {
    std::string title;
    int width;
    std::string shown;
  } cases[] = {
      {"会议记录-第一季度", 84, Gb("会议记录-第一季度")},
      {"会议\n记录\r\f\x1b(0U\t季度\x7f", 84, Gb("会议记录(0U季度")},
      {"会议记录", 7, Gb("会议记")},  // never half a character
      {std::string(200, 'x'), 84, std::string(84, 'x')},
      {"", 84, ""},
  };
  for (const auto& c : cases) {
    PageTitle title;
    ASSERT_TRUE(title.Read(c.title, ReadUtf8Page, ReaderOptions{}, nullptr, c.width)) << c.title;
    PageCodeList list;
    list.Create(94);
    EXPECT_EQ(title.OnPage(list), c.shown) << c.title;
  }
}

// On each page the title's glyphs join the page's list once, after the
// page's own; a page whose list is full ends the title there.
TEST(PageTitleTest, GlyphsAreListedWithThePagesOwn) {
  PageTitle title;
  ASSERT_TRUE(title.Read("会议-会议", ReadUtf8Page, ReaderOptions{}, nullptr, 84));
  const std::string hui = Gb("会"), yi = Gb("议");
  const GbCode hui_code = MakeGbCode(static_cast<uint8_t>(hui[0]), static_cast<uint8_t>(hui[1]));
  const GbCode yi_code = MakeGbCode(static_cast<uint8_t>(yi[0]), static_cast<uint8_t>(yi[1]));

  PageCodeList list;
  list.Create(3);
  list.gb_codes[0] = MakeGbCode(0xB0, 0xA1);
  list.gb_codes[1] = yi_code;
  list.count = 2;
  EXPECT_EQ(title.OnPage(list), Gb("会议-会议"));
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.gb_codes[2], hui_code);
  // Again on the same page: nothing more listed.
  EXPECT_EQ(title.OnPage(list), Gb("会议-会议"));
  EXPECT_EQ(list.count, 3);

  PageCodeList full;
  full.Create(2);
  full.gb_codes[0] = MakeGbCode(0xB0, 0xA1);
  full.gb_codes[1] = yi_code;
  full.count = 2;
  EXPECT_EQ(title.OnPage(full), "");  // 会 has no room: nothing from it on

  // A reader's page keeps room for the title's two glyphs.
  PageCodeList reserved;
  reserved.Create(94);
  title.ReserveRoom(reserved);
  EXPECT_EQ(reserved.PageCodeLimit, 92);
}

}  // namespace
}  // namespace tv::tolvane

#include "tolvane/printer/page_header.h"

#include <gtest/gtest.h>

#include <regex>

namespace tv::tolvane {
namespace {

TEST(HeaderLine, NameDateAndPageFitTheWidth) {
  struct Case {
    std::string_view name;
    int width;
    std::string_view line;
  };
  const Case cases[] = {
      {"memo.txt", 40, "memo.txt       2026-01-02    page 3 of 9"},
      // A name that does not fit beside the date: the date goes, then the
      // name is cut, never inside a glyph's two bytes.
      {"a-very-long-file-name.txt", 40, "a-very-long-file-name.txt    page 3 of 9"},
      {"a-very-long-file-name-indeed.txt", 40, "a-very-long-file-name-indeed page 3 of 9"},
      {"\xBB\xE1\xD2\xE9\xBC\xC7", 16, "\xBB\xE1\xD2\xE9 page 3 of 9"},
      {"\xBB\xE1\xD2\xE9\xBC\xC7", 15, "\xBB\xE1  page 3 of 9"},
      {"x", 5, "page "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeaderLine(c.name, "2026-01-02", 3, 9, c.width), c.line) << c.name << " " << c.width;
  }
  EXPECT_TRUE(std::regex_match(HeaderDate(), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
}

}  // namespace
}  // namespace tv::tolvane

// GB2312 positions and their Unicode characters, and the Unicode characters
// of BIG5, through the C library's iconv converters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "common/font_format/gb_font_layout.h"

namespace tv::mkcclib {

// mkcclib reports errors as the suite's values.
using tv::Error;
using tv::Expected;

// A GB2312 character as its two bytes (row byte, cell byte, 0xA1..0xFE).
struct GbPosition {
  uint8_t row_byte;
  uint8_t cell_byte;
  int Row() const { return row_byte - 0xA0; }
  int Cell() const { return cell_byte - 0xA0; }
};

// Unicode of every position of rows 1..87; 0 where GB2312 assigns none.
class GbUnicodeTable {
 public:
  static Expected<GbUnicodeTable> Build();

  // Row 1..87, cell 1..94.
  char32_t At(int row, int cell) const {
    return table_[(row - 1) * font_format::kCellsPerRow + (cell - 1)];
  }
  int AssignedCount() const;

 private:
  std::array<char32_t, font_format::kRowsInFile * font_format::kCellsPerRow> table_{};
};

// Another Unicode character that fonts and converters use for the same
// GB2312 position (U+00B7 for U+30FB and the other way round, U+2014 for
// U+2015, ...); 0 when there is none.
char32_t AlternativeUnicode(char32_t c);

// The GB2312 position of the first character of a UTF-8 text, when the text
// is exactly one character that GB2312 has.
std::optional<GbPosition> Utf8CharacterToGb(std::string_view utf8);

// The Unicode characters that BIG5 encodes, in increasing order.
Expected<std::vector<char32_t>> Big5Characters();

// The character of a UTF-8 text that is exactly one character.
std::optional<char32_t> Utf8Character(std::string_view utf8);

// The character as UTF-8, for messages ("" for 0).
std::string ToUtf8(char32_t c);

// A code typed as four hexadecimal digits ("D6D0"),
// each byte 0xA1..0xFE.
std::optional<GbPosition> ParseGbHex(std::string_view text);

}  // namespace tv::mkcclib

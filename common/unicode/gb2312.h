// GB2312 and Unicode: the code of a character, the character of a code,
// and the stand-in for a character that GB2312 lacks.
#pragma once

#include <cstdint>

#include "common/unicode/unicode_tables.h"

namespace tv::unicode {

// The GbCode (row byte, then cell byte, A1A1..F7FE) of a character, 0 when
// GB2312 has none. Both the middle dot U+00B7 and the katakana middle dot
// U+30FB give A1A4, both the em dash U+2014 and the horizontal bar U+2015
// give A1AA (GB2312 and GB18030 text chart these two codes differently).
inline uint16_t UnicodeToGb2312(char32_t code) {
  if (code > 0xFFFF) return 0;
  return tables::kUnicodeToGb2312[tables::kUnicodeToGb2312Page[code >> 8]][code & 0xFF];
}

// The character of a GbCode with row byte 0xA1..0xF7 and cell byte
// 0xA1..0xFE, 0 for a code that GB2312 leaves empty or outside that range.
char32_t Gb2312ToUnicode(uint16_t gb);

// For a character without a GbCode, the character that prints for it: the
// simplified form of a traditional character (from the same traditional-
// to-simplified data as the BIG5-to-GB table), a compatibility form
// (the full-width yen sign for the yen sign, the ideograph for a Kangxi
// radical), each a character with a GbCode; or, for a narrow character
// whose compatibility form is an ASCII character (no-break space,
// superscript two), that ASCII character. 0 when there is none.
char32_t GbStandIn(char32_t code);

}  // namespace tv::unicode

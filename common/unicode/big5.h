// BIG5 decoded to Unicode, for BIG5 text printed with a Unicode font file.
// As the BIG5 page reader reads it: a lead byte 0xA1..0xF9 and a trail byte
// 0x40..0x7E or 0xA1..0xFE are one character (U+FFFD, still valid, for a
// code that BIG5 leaves unassigned); a lead byte with any other byte after
// it is one invalid character of both bytes; a lead byte at the end of the
// input, and the bytes 0x80..0xA0 and 0xFA..0xFF, are dropped (code 0, a
// control character that the readers drop).
#pragma once

#include <cstdint>
#include <string>

#include "common/unicode/utf8.h"

namespace tv::unicode {

Decoded DecodeBig5(const uint8_t* p, const uint8_t* end);
Decoded DecodeBig5AtEnd(const uint8_t* p, const uint8_t* end);

}  // namespace tv::unicode

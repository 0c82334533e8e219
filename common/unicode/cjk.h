// Japanese and Korean text, decoded to Unicode through the tables of the C
// library's iconv charts (cjk_tables.h):
//
// - Shift_JIS as code page 932 has it: ASCII 00..7F, half-width katakana
//   A1..DF, two-byte codes with lead 81..9F or E0..FC and trail 40..7E or
//   80..FC;
// - EUC-JP: ASCII, JIS X 0208 in two bytes A1..FE, half-width katakana
//   after 8E, JIS X 0212 in three bytes after 8F;
// - EUC-KR with the extensions of code page 949: ASCII, two-byte codes
//   with lead 81..FE and trail 41..5A, 61..7A or 81..FE (KS X 1001 where
//   both bytes are A1..FE).
//
// What is no such code is one character that is not valid: a byte that
// begins none; a lead byte whose next byte can go on no code (the next
// byte is read again); a whole code that the chart leaves empty. As
// DecodeUtf8, length 0 when the bytes run out inside a code.
#pragma once

#include <cstdint>

#include "common/unicode/utf8.h"

namespace tv::unicode {

Decoded DecodeShiftJis(const uint8_t* p, const uint8_t* end);
Decoded DecodeShiftJisAtEnd(const uint8_t* p, const uint8_t* end);
Decoded DecodeEucJp(const uint8_t* p, const uint8_t* end);
Decoded DecodeEucJpAtEnd(const uint8_t* p, const uint8_t* end);
Decoded DecodeEucKr(const uint8_t* p, const uint8_t* end);
Decoded DecodeEucKrAtEnd(const uint8_t* p, const uint8_t* end);

}  // namespace tv::unicode

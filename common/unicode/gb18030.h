// GB18030 (which holds GBK and code page 936), decoded to Unicode: ASCII
// bytes 00..7F; two-byte codes, lead 81..FE with trail 40..7E or 80..FE;
// four-byte codes, 81..FE 30..39 81..FE 30..39, for the rest of the Basic
// Multilingual Plane (81308130..8431A439) and the supplementary planes
// (90308130..E3329A35); and the byte 80, the euro sign of GBK and code
// page 936. What is not such a code is one character that is not valid:
// the byte FF; a lead byte whose next byte can go on no code (the next
// byte is read again); a lead byte and a digit followed by no third and
// fourth byte of a four-byte code (the digit is read again); a four-byte
// code outside the two ranges.
#pragma once

#include <cstdint>
#include <string>

#include "common/unicode/utf8.h"

namespace tv::unicode {

// As DecodeUtf8: length 0 when the bytes run out inside a code.
Decoded DecodeGb18030(const uint8_t* p, const uint8_t* end);
Decoded DecodeGb18030AtEnd(const uint8_t* p, const uint8_t* end);

// Appends the GB18030 bytes of a code point (for tests and the benchmark's
// documents): one, two or four bytes; false, and nothing appended, for a
// surrogate, a code point above U+10FFFF or one of the few private-use
// code points that GB18030-2005 gave up for the characters they stood for.
bool AppendGb18030(char32_t code, std::string& out);

// The four-byte codes counted from 81308130 (index 0); those of the Basic
// Multilingual Plane are indexes 0..kGb18030FourByteBmpCodes-1.
inline constexpr uint32_t kGb18030FourByteBmpCodes = 39420;  // 81308130..8431A439
// Appends the four bytes of four-byte code `index`.
void AppendGb18030FourByte(uint32_t index, std::string& out);

}  // namespace tv::unicode

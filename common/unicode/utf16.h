// UTF-16 in either byte order, decoded strictly: a code unit outside the
// surrogates is a character; a high surrogate followed by a low one is a
// character beyond the Basic Multilingual Plane; a lone surrogate is one
// character that is not valid (two bytes; the unit after a high surrogate
// is read again). As DecodeUtf8, length 0 when the bytes run out inside a
// character; at the end of the input a lone odd byte or a high surrogate
// cut there is not valid.
#pragma once

#include <cstdint>
#include <string>

#include "common/unicode/utf8.h"

namespace tv::unicode {

template <bool kBigEndian>
Decoded DecodeUtf16(const uint8_t* p, const uint8_t* end);
template <bool kBigEndian>
Decoded DecodeUtf16AtEnd(const uint8_t* p, const uint8_t* end);

// Appends the UTF-16 form of a code point (U+FFFD for a surrogate or a code
// point above U+10FFFF), for tests and the benchmark's documents.
void AppendUtf16(char32_t code, bool big_endian, std::string& out);

}  // namespace tv::unicode

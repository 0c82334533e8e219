// UTF-8, decoded strictly. Each invalid sequence is one character that is
// not valid (`Decoded::valid` false, code U+FFFD): a lead byte with the
// continuation bytes that follow it, up to as many as the lead byte
// announces, when they do not make a character (too few of them, an
// overlong form, a surrogate, a code point above U+10FFFF, the lead bytes
// C0, C1 and F5..F7 included); or a single byte that cannot begin a
// sequence (a stray continuation byte 80..BF, F8..FF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tv::unicode {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kByteOrderMark = 0xFEFF;

struct Decoded {
  char32_t code;   // kReplacementCharacter when not valid
  uint8_t length;  // bytes taken; 0: [p, end) ends inside the sequence
  bool valid;
};

// Decodes the character at p (p < end). When the bytes run out inside a
// sequence that more bytes could still complete, gives length 0: the caller
// brings more bytes, or at the end of its input calls DecodeUtf8AtEnd.
Decoded DecodeUtf8(const uint8_t* p, const uint8_t* end);
// The same, the input ending at `end`: a sequence cut there is invalid.
Decoded DecodeUtf8AtEnd(const uint8_t* p, const uint8_t* end);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a code
// point above U+10FFFF).
void AppendUtf8(char32_t code, std::string& out);

}  // namespace tv::unicode

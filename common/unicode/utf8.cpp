/*
 * Decodes and encodes UTF-8 one character at a time. A lead byte fixes the length and the first
 * payload bits, continuation bytes add six bits each, and only the finished code is tested for
 * range, so a malformed sequence is consumed as one unit. Both public decoders share that loop and
 * differ only when the bytes run out.
 */
#include "common/unicode/utf8.h"

#include <cstring>

namespace tv::unicode {
namespace {

constexpr bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

constexpr Decoded Invalid(int length) {
  return {kReplacementCharacter, static_cast<uint8_t>(length), false};
}

// The length that a lead byte announces, its payload bits and the least
// code point of that length; length 0 for a byte that begins no sequence.
struct Lead {
  int length;
  char32_t bits;
  char32_t least;
};
// C0, C1 and F5 to F7 are accepted as leads on purpose, so that their continuation bytes are taken
// with them: C0 AF yields 0x2F, which is below the least 0x80, and becomes one invalid character
// of two bytes.
constexpr Lead LeadOf(uint8_t b) {
  if (b >= 0xC0 && b <= 0xDF) return {2, b & 0x1Fu, 0x80};
  if (b >= 0xE0 && b <= 0xEF) return {3, b & 0x0Fu, 0x800};
  if (b >= 0xF0 && b <= 0xF7) return {4, b & 0x07u, 0x10000};
  return {0, 0, 0};
}

constexpr bool IsCharacter(char32_t code, char32_t least) {
  return code >= least && !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
}

template <bool kAtEnd>
Decoded Decode(const uint8_t* p, const uint8_t* end) {
  const uint8_t b = p[0];
  if (b < 0x80) return {b, 1, true};
  const Lead lead = LeadOf(b);
  if (lead.length == 0) return Invalid(1);
  char32_t code = lead.bits;
  for (int i = 1; i < lead.length; ++i) {
    if (p + i == end) return kAtEnd ? Invalid(i) : Decoded{kReplacementCharacter, 0, false};
    // The byte that breaks the sequence is not consumed: E4 B8 0A gives length 2, and the line
    // feed is decoded next.
    if (!IsContinuation(p[i])) return Invalid(i);
    code = code << 6 | (p[i] & 0x3Fu);
  }
  if (!IsCharacter(code, lead.least)) return Invalid(lead.length);
  return {code, static_cast<uint8_t>(lead.length), true};
}

}  // namespace

Decoded DecodeUtf8(const uint8_t* p, const uint8_t* end) { return Decode<false>(p, end); }
Decoded DecodeUtf8AtEnd(const uint8_t* p, const uint8_t* end) { return Decode<true>(p, end); }

void AppendUtf8(char32_t code, std::string& out) {
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacementCharacter;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace tv::unicode

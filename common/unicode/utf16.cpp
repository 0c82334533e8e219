/*
 * Decodes one UTF-16 character at a time and writes code points back as byte pairs. The public
 * decoders forward to one template whose byte order and end-of-input behaviour are fixed at
 * compile time, so they differ only in what they answer when bytes run out.
 */
#include "common/unicode/utf16.h"

namespace tv::unicode {
namespace {

constexpr Decoded kNeedMore{kReplacementCharacter, 0, false};

template <bool kBigEndian>
constexpr uint32_t Unit(const uint8_t* p) {
  return kBigEndian ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
}

template <bool kBigEndian, bool kAtEnd>
Decoded Decode(const uint8_t* p, const uint8_t* end) {
  if (end - p < 2) return kAtEnd ? Decoded{kReplacementCharacter, 1, false} : kNeedMore;
  const uint32_t unit = Unit<kBigEndian>(p);
  if (unit < 0xD800 || unit > 0xDFFF) return {unit, 2, true};
  if (unit >= 0xDC00) return {kReplacementCharacter, 2, false};
  if (end - p < 4) return kAtEnd ? Decoded{kReplacementCharacter, 2, false} : kNeedMore;
  const uint32_t low = Unit<kBigEndian>(p + 2);
  if (low < 0xDC00 || low > 0xDFFF) return {kReplacementCharacter, 2, false};
  // Each surrogate carries ten bits: D840 DC00 gives 0x10000 + (0x40 << 10 | 0) = 0x20000.
  return {0x10000 + ((unit - 0xD800) << 10 | (low - 0xDC00)), 4, true};
}

}  // namespace

template <bool kBigEndian>
Decoded DecodeUtf16(const uint8_t* p, const uint8_t* end) {
  return Decode<kBigEndian, false>(p, end);
}
template <bool kBigEndian>
Decoded DecodeUtf16AtEnd(const uint8_t* p, const uint8_t* end) {
  return Decode<kBigEndian, true>(p, end);
}
// The template bodies are visible only here, so each variant that other sources link against must
// be instantiated explicitly.
template Decoded DecodeUtf16<false>(const uint8_t*, const uint8_t*);
template Decoded DecodeUtf16<true>(const uint8_t*, const uint8_t*);
template Decoded DecodeUtf16AtEnd<false>(const uint8_t*, const uint8_t*);
template Decoded DecodeUtf16AtEnd<true>(const uint8_t*, const uint8_t*);

void AppendUtf16(char32_t code, bool big_endian, std::string& out) {
  auto unit = [&](uint32_t u) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  // Substituting first keeps the split below in range: 0x10FFFF, the largest code left, gives DBFF
  // DFFF.
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacementCharacter;
  if (code < 0x10000) {
    unit(code);
  } else {
    unit(0xD800 + ((code - 0x10000) >> 10));
    unit(0xDC00 + ((code - 0x10000) & 0x3FF));
  }
}

}  // namespace tv::unicode

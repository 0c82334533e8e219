#include "common/unicode/big5.h"

#include "common/unicode/unicode_tables.h"

namespace tv::unicode {
namespace {

constexpr bool IsLead(uint8_t b) { return b >= 0xA1 && b <= 0xF9; }
constexpr int TrailColumn(uint8_t t) {
  if (t >= 0x40 && t <= 0x7E) return t - 0x40;
  if (t >= 0xA1 && t <= 0xFE) return t - 0x62;
  return -1;
}

template <bool kAtEnd>
Decoded Decode(const uint8_t* p, const uint8_t* end) {
  const uint8_t b = p[0];
  if (b < 0x80) return {b, 1, true};
  if (!IsLead(b)) return {0, 1, true};  // dropped
  if (end - p < 2) return kAtEnd ? Decoded{0, 1, true} : Decoded{kReplacementCharacter, 0, false};
  const int column = TrailColumn(p[1]);
  if (column < 0) return {kReplacementCharacter, 2, false};
  const char32_t code = tables::kBig5ToUnicode[(b - 0xA1) * tables::kBig5Trails + column];
  return {code != 0 ? code : kReplacementCharacter, 2, true};
}

}  // namespace

Decoded DecodeBig5(const uint8_t* p, const uint8_t* end) { return Decode<false>(p, end); }
Decoded DecodeBig5AtEnd(const uint8_t* p, const uint8_t* end) { return Decode<true>(p, end); }

}  // namespace tv::unicode

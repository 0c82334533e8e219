/*
 * Decodes one BIG5 character per call through a table. Both public functions run the same
 * template, which takes a lead byte at the end either as cut by the buffer or as the end of the
 * text.
 */
#include "common/unicode/big5.h"

#include "common/unicode/double_byte.h"
#include "common/unicode/unicode_tables.h"

namespace tv::unicode {
namespace {

template <bool kAtEnd>
Decoded Decode(const uint8_t* p, const uint8_t* end) {
  const uint8_t b = p[0];
  if (b < 0x80) return {b, 1, true};
  if (!IsBig5Lead(b)) return {0, 1, true};  // dropped
  if (end - p < 2) return kAtEnd ? Decoded{0, 1, true} : Decoded{kReplacementCharacter, 0, false};
  if (!IsBig5Trail(p[1])) return {kReplacementCharacter, 2, false};
  // The two range checks keep the index inside the table: A4 40 is 3 x 157 + 0 = 471.
  const char32_t code = tables::kBig5ToUnicode[Big5TableIndex(b, p[1])];
  return {code != 0 ? code : kReplacementCharacter, 2, true};
}

}  // namespace

Decoded DecodeBig5(const uint8_t* p, const uint8_t* end) { return Decode<false>(p, end); }
Decoded DecodeBig5AtEnd(const uint8_t* p, const uint8_t* end) { return Decode<true>(p, end); }

}  // namespace tv::unicode

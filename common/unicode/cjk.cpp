/*
 * Decodes one character per call of Shift_JIS, EUC-JP or code page 949 text. Each decoder sorts
 * the first byte, checks that enough bytes are left, checks the following bytes and only then
 * looks the code up in its table. The public pairs share one template per encoding, whose flag
 * decides whether a cut code asks for more bytes or is an invalid character.
 */
#include "common/unicode/cjk.h"

#include "common/unicode/cjk_tables.h"

namespace tv::unicode {
namespace {

// Length 0 means that nothing was consumed: a caller has to bring more bytes before it calls
// again.
constexpr Decoded kNeedMore{kReplacementCharacter, 0, false};
constexpr Decoded Invalid(int length) {
  return {kReplacementCharacter, static_cast<uint8_t>(length), false};
}
// A table entry of 0 marks an empty code. Its bytes are consumed together, unlike a bad trail
// byte, which is left to be read again.
constexpr Decoded Found(uint32_t code, int length) {
  return code != 0 ? Decoded{code, static_cast<uint8_t>(length), true} : Invalid(length);
}
constexpr char32_t kHalfWidthKatakana = 0xFF61;  // the character of A1

template <bool kAtEnd>
Decoded ShiftJis(const uint8_t* p, const uint8_t* end) {
  const uint8_t b = p[0];
  if (b < 0x80) return {b, 1, true};
  if (b >= 0xA1 && b <= 0xDF) return {kHalfWidthKatakana + (b - 0xA1u), 1, true};
  if (!((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) return Invalid(1);
  if (end - p < 2) return kAtEnd ? Invalid(1) : kNeedMore;
  const uint8_t t = p[1];
  if (t < 0x40 || t == 0x7F || t > 0xFC) return Invalid(1);
  // Rows and columns count straight through the gaps in the lead and trail ranges, so 93 FA is row
  // 18, column 186.
  return Found(tables::kShiftJis[(b - 0x81) * tables::kShiftJisTrails + (t - 0x40)], 2);
}

constexpr bool IsEucByte(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

template <bool kAtEnd>
Decoded EucJp(const uint8_t* p, const uint8_t* end) {
  const uint8_t b = p[0];
  if (b < 0x80) return {b, 1, true};
  if (b != 0x8E && b != 0x8F && !IsEucByte(b)) return Invalid(1);
  if (end - p < 2) return kAtEnd ? Invalid(1) : kNeedMore;
  const uint8_t c = p[1];
  if (b == 0x8E) {
    if (c < 0xA1 || c > 0xDF) return Invalid(1);
    return {kHalfWidthKatakana + (c - 0xA1u), 2, true};
  }
  // This byte is the trail of a two-byte code but the row of a three-byte one; both have the same
  // range, so one check serves before the paths part.
  if (!IsEucByte(c)) return Invalid(1);
  if (b != 0x8F) return Found(tables::kJisX0208[(b - 0xA1) * 94 + (c - 0xA1)], 2);
  if (end - p < 3) return kAtEnd ? Invalid(1) : kNeedMore;
  if (!IsEucByte(p[2])) return Invalid(1);
  return Found(tables::kJisX0212[(c - 0xA1) * 94 + (p[2] - 0xA1)], 3);
}

template <bool kAtEnd>
Decoded EucKr(const uint8_t* p, const uint8_t* end) {
  const uint8_t b = p[0];
  if (b < 0x80) return {b, 1, true};
  if (b == 0x80 || b == 0xFF) return Invalid(1);
  if (end - p < 2) return kAtEnd ? Invalid(1) : kNeedMore;
  const uint8_t t = p[1];
  const bool trail =
      (t >= 0x41 && t <= 0x5A) || (t >= 0x61 && t <= 0x7A) || (t >= 0x81 && t <= 0xFE);
  if (!trail) return Invalid(1);
  // The columns are not packed either: B0 A1 is row 47, column 96, with 5B..60 and 7B..80 counted.
  return Found(tables::kCp949[(b - 0x81) * tables::kCp949Trails + (t - 0x41)], 2);
}

}  // namespace

Decoded DecodeShiftJis(const uint8_t* p, const uint8_t* end) { return ShiftJis<false>(p, end); }
Decoded DecodeShiftJisAtEnd(const uint8_t* p, const uint8_t* end) { return ShiftJis<true>(p, end); }
Decoded DecodeEucJp(const uint8_t* p, const uint8_t* end) { return EucJp<false>(p, end); }
Decoded DecodeEucJpAtEnd(const uint8_t* p, const uint8_t* end) { return EucJp<true>(p, end); }
Decoded DecodeEucKr(const uint8_t* p, const uint8_t* end) { return EucKr<false>(p, end); }
Decoded DecodeEucKrAtEnd(const uint8_t* p, const uint8_t* end) { return EucKr<true>(p, end); }

}  // namespace tv::unicode

/*
 * Converts between GB18030 bytes and code points. Decoding sorts a code by its second byte: a
 * trail byte leads to the two-byte table, a digit to a four-byte code, which is turned into a
 * linear index and then into a code point by runs or by plain addition. Encoding goes the other
 * way through a reverse table that is built from the same decoding data on first need, so the two
 * directions agree.
 */
#include "common/unicode/gb18030.h"

#include <algorithm>
#include <array>
#include <memory>

#include "common/unicode/unicode_tables.h"

namespace tv::unicode {
namespace {

using tables::kGb18030Trails;

constexpr uint32_t kFourByteBmpCodes = kGb18030FourByteBmpCodes;
// Each lead byte spans 10 x 126 x 10 = 12600 codes, and 90 is 15 above 81: 15 x 12600 = 189000.
constexpr uint32_t kSupplementaryFirst = 189000;    // the index of 90308130
constexpr uint32_t kSupplementaryCodes = 0x100000;  // U+10000..U+10FFFF

constexpr char32_t kEuroSign = 0x20AC;

constexpr bool IsLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool IsDigit(uint8_t b) { return b >= 0x30 && b <= 0x39; }
// Closes the gap at 7F: 7E is column 62 and 80 is column 63, up to 189 for FE. The -1 also covers
// the digits 30..39, which the decoder tests for next.
constexpr int TrailColumn(uint8_t t) {
  if (t >= 0x40 && t <= 0x7E) return t - 0x40;
  if (t >= 0x80 && t <= 0xFE) return t - 0x41;
  return -1;
}

constexpr Decoded Invalid(int length) {
  return {kReplacementCharacter, static_cast<uint8_t>(length), false};
}
constexpr Decoded kNeedMore{kReplacementCharacter, 0, false};

// Finds the first run that begins after the index and steps back to the one that holds it. The
// first run has to begin at index 0, or the step back would leave the table; the last run has no
// upper bound here, so callers keep the index below kFourByteBmpCodes.
char32_t FourByteBmp(uint32_t index) {
  const tables::FourByteRun* first = tables::kGb18030FourByteRuns;
  const tables::FourByteRun* last = first + tables::kGb18030FourByteRunCount;
  const auto* run =
      std::upper_bound(first, last, index,
                       [](uint32_t i, const tables::FourByteRun& r) { return i < r.index; }) -
      1;
  return run->point == 0 ? 0 : run->point + (index - run->index);
}

template <bool kAtEnd>
Decoded Decode(const uint8_t* p, const uint8_t* end) {
  const uint8_t b = p[0];
  if (b < 0x80) return {b, 1, true};
  if (b == 0x80) return {kEuroSign, 1, true};  // as GBK and code page 936 have it
  if (!IsLead(b)) return Invalid(1);
  if (end - p < 2) return kAtEnd ? Invalid(1) : kNeedMore;
  const int column = TrailColumn(p[1]);
  if (column >= 0) {
    return {tables::kGb18030TwoByte[(b - 0x81) * kGb18030Trails + column], 2, true};
  }
  if (!IsDigit(p[1])) return Invalid(1);
  // A lead byte and a digit that make no four-byte code: the lead byte is
  // invalid, and the digit is read again.
  if (end - p < 3) return kAtEnd ? Invalid(1) : kNeedMore;
  if (!IsLead(p[2])) return Invalid(1);
  if (end - p < 4) return kAtEnd ? Invalid(1) : kNeedMore;
  if (!IsDigit(p[3])) return Invalid(1);
  // The four bytes are digits of a number with mixed bases 10, 126 and 10. 84 31 A4 39 gives ((3 x
  // 10 + 1) x 126 + 35) x 10 + 9 = 39419, the last index of the BMP range.
  const uint32_t index =
      (((b - 0x81u) * 10 + (p[1] - 0x30u)) * 126 + (p[2] - 0x81u)) * 10 + (p[3] - 0x30u);
  if (index < kFourByteBmpCodes) {
    const char32_t code = FourByteBmp(index);
    return code != 0 ? Decoded{code, 4, true} : Invalid(4);
  }
  // The lower bound is tested first because the subtraction is unsigned and would wrap for a
  // smaller index.
  if (index >= kSupplementaryFirst && index - kSupplementaryFirst < kSupplementaryCodes) {
    return {0x10000 + (index - kSupplementaryFirst), 4, true};
  }
  return Invalid(4);
}

}  // namespace

// Peels the digits off from the last byte to the first, undoing the sum in Decode: 189000 leaves
// 0, 0, 0 and then 15, which gives 90 30 81 30.
void AppendGb18030FourByte(uint32_t index, std::string& out) {
  char bytes[4];
  bytes[3] = static_cast<char>(0x30 + index % 10);
  index /= 10;
  bytes[2] = static_cast<char>(0x81 + index % 126);
  index /= 126;
  bytes[1] = static_cast<char>(0x30 + index % 10);
  bytes[0] = static_cast<char>(0x81 + index / 10);
  out.append(bytes, 4);
}

Decoded DecodeGb18030(const uint8_t* p, const uint8_t* end) { return Decode<false>(p, end); }
Decoded DecodeGb18030AtEnd(const uint8_t* p, const uint8_t* end) { return Decode<true>(p, end); }

bool AppendGb18030(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return true;
  }
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  if (code >= 0x10000) {
    AppendGb18030FourByte(kSupplementaryFirst + (code - 0x10000), out);
    return true;
  }
  // The code of every BMP code point, built once: a two-byte code as its
  // two bytes, a four-byte one as 0x10000 + its index.
  static const std::unique_ptr<std::array<uint32_t, 0x10000>> codes = [] {
    auto table = std::make_unique<std::array<uint32_t, 0x10000>>();
    // 0 can mark a code point without a code, since stored values are at least 0x8140.
    table->fill(0);
    for (int lead = 0; lead < tables::kGb18030Leads; ++lead) {
      for (int column = 0; column < kGb18030Trails; ++column) {
        const uint32_t point = tables::kGb18030TwoByte[lead * kGb18030Trails + column];
        const int trail = column < 63 ? 0x40 + column : 0x41 + column;
        // Where several codes give the same character, the first in table order is kept. Code
        // points beyond the BMP have no place in this table.
        if (point < 0x10000 && (*table)[point] == 0)
          (*table)[point] = static_cast<uint32_t>((0x81 + lead) << 8 | trail);
      }
    }
    // Running after the two-byte pass keeps the shorter code for a character that already has one.
    for (uint32_t index = 0; index < kFourByteBmpCodes; ++index) {
      const char32_t point = FourByteBmp(index);
      if (point != 0 && (*table)[point] == 0) (*table)[point] = 0x10000 + index;
    }
    return table;
  }();
  const uint32_t found = (*codes)[code];
  if (found == 0) return false;
  if (found >= 0x10000) {
    AppendGb18030FourByte(found - 0x10000, out);
  } else {
    out += static_cast<char>(found >> 8);
    out += static_cast<char>(found & 0xFF);
  }
  return true;
}

}  // namespace tv::unicode

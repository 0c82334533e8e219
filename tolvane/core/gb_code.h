// GbCode: a GB2312 character as two bytes, the row byte then the cell byte,
// held in one 16-bit value (row byte in the high half). It is made from
// its bytes (MakeGbCode) or from that value, and reads as the value; a
// glyph key or a page-local reference never turns into one. Tables indexed
// by a GbCode cover rows 0xA1..0xF7 and cells 0xA1..0xFE: 87 x 94 entries.
#pragma once

#include <cstdint>

#include "common/unicode/double_byte.h"

namespace tv::tolvane {

class GbCode {
 public:
  GbCode() = default;
  constexpr GbCode(uint16_t value) : value_(value) {}  // NOLINT: the two bytes as one value
  constexpr operator uint16_t() const { return value_; }

 private:
  uint16_t value_;
};

using tv::unicode::kGbCells;
using tv::unicode::kGbRows;
inline constexpr int kGbTableSize = kGbRows * kGbCells;  // 8178
inline constexpr GbCode kWhiteSquare{0xA1F5};

constexpr GbCode MakeGbCode(uint8_t row, uint8_t cell) {
  return GbCode(static_cast<uint16_t>((row << 8) | cell));
}
constexpr uint8_t GbRowByte(GbCode code) { return static_cast<uint8_t>(code >> 8); }
constexpr uint8_t GbCellByte(GbCode code) { return static_cast<uint8_t>(code & 0xFF); }
// Index 0..8177 of a code with row byte 0xA1..0xF7 and cell byte 0xA1..0xFE.
constexpr int GbIndex(GbCode code) {
  return tv::unicode::GbTableIndex(GbRowByte(code), GbCellByte(code));
}
// The code of index 0..8177.
constexpr GbCode GbCodeAt(int index) {
  return MakeGbCode(tv::unicode::GbRowByteAt(index), tv::unicode::GbCellByteAt(index));
}
constexpr bool IsTableGbCode(GbCode code) {
  return tv::unicode::IsGbRowByte(GbRowByte(code)) && tv::unicode::IsGbCellByte(GbCellByte(code));
}
// Rows 10..15 (row bytes 0xAA..0xAF), which HZSKIP drops: font files
// without glyphs there.
constexpr bool IsSkippedRow(uint8_t row_byte) { return row_byte >= 0xAA && row_byte <= 0xAF; }

}  // namespace tv::tolvane

// GbCode: a GB2312 character as two bytes, the row byte then the cell byte,
// held in one 16-bit value (row byte in the high half). Tables indexed by a
// GbCode cover rows 0xA1..0xF7 and cells 0xA1..0xFE: 87 x 94 entries.
#pragma once

#include <cstdint>

namespace tolvane {

using GbCode = uint16_t;

inline constexpr int kGbRows = 87;
inline constexpr int kGbCells = 94;
inline constexpr int kGbTableSize = kGbRows * kGbCells;  // 8178
inline constexpr GbCode kWhiteSquare = 0xA1F5;

constexpr GbCode MakeGbCode(uint8_t row, uint8_t cell) {
  return static_cast<GbCode>((row << 8) | cell);
}
constexpr uint8_t GbRowByte(GbCode code) { return static_cast<uint8_t>(code >> 8); }
constexpr uint8_t GbCellByte(GbCode code) { return static_cast<uint8_t>(code & 0xFF); }
// Index 0..8177 of a code with row byte 0xA1..0xF7 and cell byte 0xA1..0xFE.
constexpr int GbIndex(GbCode code) {
  return (GbRowByte(code) - 0xA1) * kGbCells + (GbCellByte(code) - 0xA1);
}
constexpr bool IsTableGbCode(GbCode code) {
  return GbRowByte(code) >= 0xA1 && GbRowByte(code) <= 0xF7 && GbCellByte(code) >= 0xA1 &&
         GbCellByte(code) <= 0xFE;
}

}  // namespace tolvane

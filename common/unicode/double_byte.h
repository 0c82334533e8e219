// The byte arithmetic of the double-byte Chinese codes, in one place:
// GB2312 in its EUC form (row bytes 0xA1..0xF7, 87 rows; cell bytes
// 0xA1..0xFE, 94 cells) and BIG5 (lead bytes 0xA1..0xF9, 89 of them; trail
// bytes 0x40..0x7E and 0xA1..0xFE, 157 columns). Tables of either code are
// laid out row by row in this order.
#pragma once

#include <cstdint>

namespace tv::unicode {

inline constexpr int kGbRows = 87;
inline constexpr int kGbCells = 94;

constexpr bool IsGbRowByte(uint8_t b) { return b >= 0xA1 && b <= 0xF7; }
constexpr bool IsGbCellByte(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }
// The place 0..8177 of a row byte and a cell byte in a table of GB2312.
constexpr int GbTableIndex(uint8_t row, uint8_t cell) {
  return (row - 0xA1) * kGbCells + (cell - 0xA1);
}
// The row byte and the cell byte of a place in such a table.
constexpr uint8_t GbRowByteAt(int index) { return static_cast<uint8_t>(0xA1 + index / kGbCells); }
constexpr uint8_t GbCellByteAt(int index) { return static_cast<uint8_t>(0xA1 + index % kGbCells); }

inline constexpr int kBig5Leads = 89;
inline constexpr int kBig5Trails = 157;

constexpr bool IsBig5Lead(uint8_t b) { return b >= 0xA1 && b <= 0xF9; }
constexpr bool IsBig5Trail(uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}
// The column 0..156 of a trail byte (IsBig5Trail).
constexpr int Big5Column(uint8_t trail) { return trail <= 0x7E ? trail - 0x40 : trail - 0x62; }
// The place of a lead byte and a trail byte in a table of BIG5.
constexpr int Big5TableIndex(uint8_t lead, uint8_t trail) {
  return (lead - 0xA1) * kBig5Trails + Big5Column(trail);
}

}  // namespace tv::unicode

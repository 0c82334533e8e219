// Big5ToGbTable: the GbCode of every BIG5 code, compiled into the program.
// 89 rows (lead bytes 0xA1..0xF9) of 157 entries (trail bytes 0x40..0x7E,
// then 0xA1..0xFE, packed without the gap), each entry two bytes: the GB row
// byte, then the cell byte. Every entry is a GbCode with row byte 0xA1..0xF7
// (none in 0xAA..0xAF) and cell byte 0xA1..0xFE, so what is taken from the
// table needs no check; A1F5, the white square, stands for a BIG5 code or
// character that GB2312 has no counterpart for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tolvane/core/gb_code.h"

namespace tolvane {

inline constexpr int kBig5Rows = 89;
inline constexpr int kBig5Columns = 157;
inline constexpr size_t kBig5TableBytes = 2 * kBig5Rows * kBig5Columns;  // 27946

extern const std::array<uint8_t, kBig5TableBytes> Big5ToGbTable;

constexpr bool IsBig5Lead(uint8_t b) { return b >= 0xA1 && b <= 0xF9; }
constexpr bool IsBig5Trail(uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}
// Column 0..156 of a trail byte (IsBig5Trail).
constexpr int Big5Column(uint8_t trail) { return trail <= 0x7E ? trail - 0x40 : trail - 0x62; }

// The GbCode of the BIG5 character (lead, trail); the white square for a
// pair that is not a BIG5 code.
inline GbCode Big5ToGb(uint8_t lead, uint8_t trail) {
  if (!IsBig5Lead(lead) || !IsBig5Trail(trail)) return kWhiteSquare;
  const size_t at = 2 * (static_cast<size_t>(lead - 0xA1) * kBig5Columns + Big5Column(trail));
  return MakeGbCode(Big5ToGbTable[at], Big5ToGbTable[at + 1]);
}

}  // namespace tolvane

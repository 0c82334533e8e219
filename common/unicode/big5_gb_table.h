// The BIG5-to-GB table: the GB2312 code of every BIG5 code, compiled into
// the program (generated: tools/big5_table). 89 rows (lead bytes
// 0xA1..0xF9) of 157 entries (trail bytes 0x40..0x7E, then 0xA1..0xFE,
// packed without the gap, as Big5TableIndex counts them), each entry two
// bytes: the GB row byte, then the cell byte. Every entry is a code with
// row byte 0xA1..0xF7 (none in 0xAA..0xAF) and cell byte 0xA1..0xFE; A1F5,
// the white square, stands for a BIG5 code or character that GB2312 has
// no counterpart for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/unicode/double_byte.h"

namespace tv::unicode::tables {

inline constexpr size_t kBig5ToGbBytes = 2 * kBig5Leads * kBig5Trails;  // 27946
extern const std::array<uint8_t, kBig5ToGbBytes> kBig5ToGb;

}  // namespace tv::unicode::tables

// The GbCode of a BIG5 character, from the BIG5-to-GB table
// (common/unicode/big5_gb_table.h: what is taken from it needs no check).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/unicode/big5_gb_table.h"
#include "common/unicode/double_byte.h"
#include "tolvane/core/gb_code.h"

namespace tv::tolvane {

using tv::unicode::Big5Column;
using tv::unicode::IsBig5Lead;
using tv::unicode::IsBig5Trail;
inline constexpr const auto& Big5ToGbTable = tv::unicode::tables::kBig5ToGb;

// The GbCode of the BIG5 character (lead, trail); the white square for a
// pair that is not a BIG5 code.
inline GbCode Big5ToGb(uint8_t lead, uint8_t trail) {
  if (!IsBig5Lead(lead) || !IsBig5Trail(trail)) return kWhiteSquare;
  const auto at = 2 * static_cast<size_t>(tv::unicode::Big5TableIndex(lead, trail));
  return MakeGbCode(Big5ToGbTable[at], Big5ToGbTable[at + 1]);
}

}  // namespace tv::tolvane

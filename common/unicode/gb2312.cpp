#include "common/unicode/gb2312.h"

#include <algorithm>

#include "common/unicode/double_byte.h"
#include "common/unicode/unicode_tables.h"

namespace tv::unicode {

char32_t Gb2312ToUnicode(uint16_t gb) {
  const auto row = static_cast<uint8_t>(gb >> 8);
  const auto cell = static_cast<uint8_t>(gb & 0xFF);
  // Without this check the index could fall outside the table.
  if (!IsGbRowByte(row) || !IsGbCellByte(cell)) return 0;
  return tables::kGb2312ToUnicode[GbTableIndex(row, cell)];
}

char32_t GbStandIn(char32_t code) {
  const tables::StandIn* first = tables::kGbStandIns;
  const tables::StandIn* last = first + tables::kGbStandInCount;
  const auto* found = std::lower_bound(
      first, last, code, [](const tables::StandIn& s, char32_t c) { return s.point < c; });
  // The search stops at the first entry not below the code, which may be a different character or
  // the end.
  return found != last && found->point == code ? found->stand_in : 0;
}

}  // namespace tv::unicode

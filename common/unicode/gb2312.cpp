#include "common/unicode/gb2312.h"

#include <algorithm>

#include "common/unicode/unicode_tables.h"

namespace tv::unicode {

char32_t Gb2312ToUnicode(uint16_t gb) {
  const int row = gb >> 8;
  const int cell = gb & 0xFF;
  if (row < 0xA1 || row > 0xF7 || cell < 0xA1 || cell > 0xFE) return 0;
  return tables::kGb2312ToUnicode[(row - 0xA1) * tables::kGb2312Cells + (cell - 0xA1)];
}

char32_t GbStandIn(char32_t code) {
  const tables::StandIn* first = tables::kGbStandIns;
  const tables::StandIn* last = first + tables::kGbStandInCount;
  const auto* found = std::lower_bound(
      first, last, code, [](const tables::StandIn& s, char32_t c) { return s.point < c; });
  return found != last && found->point == code ? found->stand_in : 0;
}

}  // namespace tv::unicode

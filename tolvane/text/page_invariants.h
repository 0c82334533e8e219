// Checks of what every page read must leave behind, for the tests and the
// fuzz target: each line within its room and made only of bytes
// 0x20..0x7F and whole two-byte codes; the PageCodeList holding exactly
// the distinct codes of the lines in order of first appearance (on a page
// of PageRefs: the n-th distinct one is the reference of position n),
// count within PageCodeLimit.
#pragma once

#include <array>
#include <string>

#include "tolvane/text/page_buffer.h"

namespace tv::tolvane {

// Empty when the page is sound, else what is wrong with it.
// `hanging`: the page was read with LINEBREAK=RULES, whose closing marks
// may hang past a line's room.
inline std::string CheckPageInvariants(const PageBuffer& page, const PageCodeList& list,
                                       bool hanging = false) {
  if (list.count > list.PageCodeLimit) return "count passes PageCodeLimit";
  std::array<bool, kGbTableSize> seen{};
  size_t listed = 0;
  for (int n = 1; n <= page.PageSize(); ++n) {
    const auto line = page.Line(n);
    const std::string where = "line " + std::to_string(n) + ": ";
    if (static_cast<int>(line.size()) > (hanging ? page.Capacity() : page.Room()))
      return where + "longer than its room";
    for (size_t i = 0; i < line.size(); ++i) {
      const uint8_t b = line[i];
      if (b >= 0x20 && b <= 0x7F) continue;
      if (b < 0xA1 || b > 0xF7) return where + "byte " + std::to_string(b);
      if (i + 1 == line.size() || line[i + 1] < 0xA1 || line[i + 1] > 0xFE) {
        return where + "row byte without its cell byte";
      }
      const GbCode code = MakeGbCode(b, line[i + 1]);
      ++i;
      if (seen[GbIndex(code)]) continue;
      seen[GbIndex(code)] = true;
      const bool in_order = listed < list.count &&
                            (list.glyph_refs ? PageRef::OfBytes(b, GbCellByte(code)).position() ==
                                                   static_cast<int>(listed)
                                             : list.gb_codes[listed] == code);
      if (!in_order) {
        return where + "code not listed in order of first appearance";
      }
      ++listed;
    }
  }
  if (listed != list.count) return "listed codes that are not on the page";
  return {};
}

}  // namespace tv::tolvane

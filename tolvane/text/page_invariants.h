// Checks of what every page read must leave behind, for the tests and the
// fuzz target: each line within its room and made only of bytes
// 0x20..0x7F and whole GbCodes; the PageCodeList holding exactly the
// distinct codes of the lines in order of first appearance, count within
// PageCodeLimit, and missing counting the listed codes that are not
// resident.
#pragma once

#include <array>
#include <string>

#include "tolvane/printer/resident_map.h"
#include "tolvane/text/page_buffer.h"

namespace tolvane {

// Empty when the page is sound, else what is wrong with it.
inline std::string CheckPageInvariants(const PageBuffer& page, const PageCodeList& list,
                                       const ResidentMap& resident) {
  if (list.count > list.PageCodeLimit) return "count passes PageCodeLimit";
  if (list.missing > list.count) return "missing passes count";
  std::array<bool, kGbTableSize> seen{};
  size_t listed = 0;
  for (int n = 1; n <= page.PageSize(); ++n) {
    const auto line = page.Line(n);
    const std::string where = "line " + std::to_string(n) + ": ";
    if (static_cast<int>(line.size()) > page.Room()) return where + "longer than its room";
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
      if (listed >= list.count || list.codes[listed] != code) {
        return where + "code not listed in order of first appearance";
      }
      ++listed;
    }
  }
  if (listed != list.count) return "listed codes that are not on the page";
  int not_resident = 0;
  for (size_t i = 0; i < listed; ++i) not_resident += resident.IsResident(list.codes[i]) ? 0 : 1;
  if (not_resident != list.missing) return "missing does not count the codes not resident";
  return {};
}

}  // namespace tolvane

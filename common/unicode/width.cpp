/*
 * Answers controls and codes below U+0300 directly, and finds the rest by binary search in a table
 * of runs, which must be sorted by first code and must not overlap.
 */
#include "common/unicode/width.h"

#include <algorithm>

#include "common/unicode/unicode_tables.h"

namespace tv::unicode {

int DisplayWidth(char32_t code) {
  if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return 0;  // control characters
  if (code < 0x300) return code == 0xAD ? 0 : 1;
  const tables::WidthRun* first = tables::kWidthRuns;
  const tables::WidthRun* last = first + tables::kWidthRunCount;
  const auto* run = std::upper_bound(
      first, last, code, [](char32_t c, const tables::WidthRun& r) { return c < r.first; });
  // A code before the first run, or in a gap after the run found, takes one column.
  if (run == first) return 1;
  --run;
  return code <= run->last ? run->width : 1;
}

}  // namespace tv::unicode

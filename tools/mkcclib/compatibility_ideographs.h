// The CJK compatibility ideographs (U+F900.., U+2F800..) and the unified
// ideograph each is canonically equivalent to: a font without a glyph of
// its own for one draws it as that ideograph.
#pragma once

#include <algorithm>
#include <span>

namespace tv::mkcclib {

struct CompatibilityIdeograph {
  char32_t compatibility;
  char32_t unified;
};

// In increasing order of the compatibility ideograph.
std::span<const CompatibilityIdeograph> CompatibilityIdeographs();

// The unified ideograph `c` is equivalent to; 0 when it is none of them.
inline char32_t CanonicalIdeograph(char32_t c) {
  std::span<const CompatibilityIdeograph> table = CompatibilityIdeographs();
  auto it = std::lower_bound(
      table.begin(), table.end(), c,
      [](const CompatibilityIdeograph& e, char32_t v) { return e.compatibility < v; });
  return it != table.end() && it->compatibility == c ? it->unified : 0;
}

}  // namespace tv::mkcclib

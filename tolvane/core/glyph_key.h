// GlyphKey: a glyph of the font file. For a font file in GB2312 order it
// is the number of its record, the GbIndex of its code (0..8177, rows
// 10..15 counted whether the file holds them or not); for a Unicode font
// file it is given by the font's UnicodeGlyphMap in the order the run meets
// the glyphs (0, 1, 2, ...; below the font's glyph count G), and the map
// gives the record of each. The slot cache, the pre-scan's counts and the
// farthest-next-use record are keyed by it, with tables of GlyphKeyCount()
// entries of which a document with a Unicode font touches only the first.
#pragma once

#include <cstdint>

#include "tolvane/core/gb_code.h"

namespace tolvane {

using GlyphKey = uint32_t;
inline constexpr GlyphKey kNoGlyph = 0xFFFFFFFF;

// The key of a GB2312 code's glyph in a font file in GB2312 order, and back.
constexpr GlyphKey GbGlyphKey(GbCode code) { return static_cast<GlyphKey>(GbIndex(code)); }
constexpr GbCode GbCodeOfKey(GlyphKey key) {
  return MakeGbCode(static_cast<uint8_t>(0xA1 + key / kGbCells),
                    static_cast<uint8_t>(0xA1 + key % kGbCells));
}

}  // namespace tolvane

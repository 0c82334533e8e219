// GlyphKey: a glyph of the font file. For a font file in GB2312 order it
// is the number of its record, the GbIndex of its code (0..8177, rows
// 10..15 counted whether the file holds them or not); for a Unicode font
// file it is given by the font's UnicodeGlyphMap in the order the run meets
// the glyphs (0, 1, 2, ...; below the font's glyph count G), and the map
// gives the record of each. The slot cache, the pre-scan's counts and the
// farthest-next-use record are keyed by it, with tables of GlyphKeyCount()
// entries of which a document with a Unicode font touches only the first.
// A key is made explicitly (GbGlyphKey, or from its number) and reads as
// its number, an index into those tables.
#pragma once

#include <cstdint>
#include <type_traits>

#include "tolvane/core/gb_code.h"

namespace tv::tolvane {

class GlyphKey {
 public:
  GlyphKey() = default;
  constexpr explicit GlyphKey(uint32_t value) : value_(value) {}
  constexpr operator uint32_t() const { return value_; }

 private:
  uint32_t value_;
};

inline constexpr GlyphKey kNoGlyph{0xFFFFFFFF};

// The key of a GB2312 code's glyph in a font file in GB2312 order, and back.
constexpr GlyphKey GbGlyphKey(GbCode code) {
  return GlyphKey(static_cast<uint32_t>(GbIndex(code)));
}
constexpr GbCode GbCodeOfKey(GlyphKey key) { return GbCodeAt(static_cast<int>(key)); }

// PageRef: how the lines of a page read for a Unicode font file name a
// glyph: by its position in the page's code list, written into the line as
// the two bytes of the GB2312 code at that position in table order (A1A1,
// A1A2, ...), so that those lines hold two-byte codes as every page does.
// The code list gives the glyph key of each position (PageCodeList::KeyAt).
// The empty reference (no bytes) stands for none.
class PageRef {
 public:
  PageRef() = default;
  static constexpr PageRef AtPosition(int position) { return PageRef(GbCodeAt(position)); }
  static constexpr PageRef OfBytes(uint8_t first, uint8_t second) {
    return PageRef(MakeGbCode(first, second));
  }
  constexpr bool empty() const { return bytes_ == 0; }
  constexpr int position() const { return GbIndex(bytes_); }
  constexpr uint8_t FirstByte() const { return GbRowByte(bytes_); }
  constexpr uint8_t SecondByte() const { return GbCellByte(bytes_); }

 private:
  constexpr explicit PageRef(GbCode bytes) : bytes_(bytes) {}
  GbCode bytes_;
};

// The three kinds never turn into one another by themselves, nor does a
// plain number become a key or a reference.
static_assert(!std::is_convertible_v<uint32_t, GlyphKey> &&
              !std::is_convertible_v<GbCode, GlyphKey>);
static_assert(!std::is_convertible_v<GlyphKey, GbCode> && !std::is_convertible_v<PageRef, GbCode>);
static_assert(!std::is_convertible_v<int, PageRef> && !std::is_convertible_v<GbCode, PageRef>);

}  // namespace tv::tolvane

// UnicodeGlyphMap: the glyphs of a Unicode font file, keyed in the order in
// which the run meets them. The first time a character is looked up, it is
// searched in the font's sorted code point table; its glyph then gets the
// next key (0, 1, 2, ...), and the key's record in the file is kept. So
// the keys of a run are dense: the tables keyed by glyph (the slot cache,
// the pre-scan counts, the page-local codes) use only their first entries,
// as many as the document has distinct glyphs, however many the font has.
// A key is never more than the font's glyph count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "tolvane/core/glyph_key.h"

namespace tolvane {

class UnicodeGlyphMap {
 public:
  UnicodeGlyphMap() = default;
  // For the font file's code points (strictly increasing), record 0 first.
  // The table must outlive the map.
  explicit UnicodeGlyphMap(std::span<const char32_t> code_points);

  // The key of the glyph of `c`, or kNoGlyph when the font has none.
  GlyphKey Find(char32_t c) {
    if (c < 0x10000) {
      const uint16_t block = block_of_[c >> 8];
      if (block != kNoBlock) {
        const uint32_t entry = entries_[size_t{block} * kBlockSize + (c & 0xFF)];
        // kAbsent gives kNoGlyph.
        if (entry != kNotLookedUp && entry != kBeyond16) return entry - kKeyBase;
      }
    }
    return LookUp(c);
  }
  // The number of the record in the file of a key that Find gave.
  uint32_t RecordOf(GlyphKey key) const { return records_[key]; }
  // The keys given so far: 0..KeyCount()-1.
  uint32_t KeyCount() const { return static_cast<uint32_t>(records_.size()); }
  // The font's glyphs, the bound of every key.
  uint32_t glyph_count() const { return static_cast<uint32_t>(points_.size()); }
  // The memory of the map, for the benchmark's report.
  size_t MemoryBytes() const;

 private:
  // The Basic Multilingual Plane in blocks of 256 code points; a block's
  // entries are made when a character of it is first looked up, so a
  // document touches as few pages as it has blocks. An entry is
  // kNotLookedUp before the first look-up, kAbsent when the font has no
  // glyph for the character, kBeyond16 when its key does not fit in 16
  // bits (kept in wide_), else its key + kKeyBase.
  static constexpr size_t kBlockSize = 256;
  static constexpr uint16_t kNoBlock = 0xFFFF;
  static constexpr uint16_t kNotLookedUp = 0;
  static constexpr uint16_t kAbsent = 1;
  static constexpr uint16_t kKeyBase = 2;
  static constexpr uint16_t kBeyond16 = 0xFFFF;
  static_assert(GlyphKey{kAbsent} - kKeyBase == kNoGlyph);

  GlyphKey LookUp(char32_t c);
  // The record of `c` in the font's table (searched within `c`'s block of
  // 256 code points), or kNoGlyph.
  GlyphKey RecordIndex(char32_t c);
  // A new key for record `record`.
  GlyphKey NewKey(GlyphKey record);

  std::span<const char32_t> points_;
  std::array<uint16_t, 0x10000 / kBlockSize> block_of_ = MakeNoBlocks();
  std::vector<uint16_t> entries_;  // kBlockSize per block made
  // Per BMP block: the part of points_ in it, once searched ([lo, hi), lo
  // + 1 stored; 0: not searched yet).
  std::array<uint32_t, 0x10000 / kBlockSize> table_lo_{};
  std::array<uint32_t, 0x10000 / kBlockSize> table_hi_{};
  std::unordered_map<char32_t, GlyphKey> wide_;  // above U+FFFF, and BMP keys past 16 bits
  std::vector<uint32_t> records_;                // per key

  static std::array<uint16_t, 0x10000 / kBlockSize> MakeNoBlocks() {
    std::array<uint16_t, 0x10000 / kBlockSize> blocks;
    blocks.fill(kNoBlock);
    return blocks;
  }
};

}  // namespace tolvane

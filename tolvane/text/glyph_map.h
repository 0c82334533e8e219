// UnicodeGlyphMap: the glyphs of a Unicode font file, keyed in the order in
// which the run meets them. The first time a character is looked up, its
// record is found in the font's sorted code point table; its glyph then
// gets the next key (0, 1, 2, ...), and the key's record in the file is
// kept. So the keys of a run are dense: the tables keyed by glyph (the slot
// cache, the pre-scan counts, each glyph's PageRef on the page) use only
// their first entries, as many as the document has distinct glyphs, however many the
// font has. A key is never more than the font's glyph count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "tolvane/core/glyph_key.h"

namespace tv::tolvane {

class UnicodeGlyphMap {
 public:
  // For the font file's code points (strictly increasing), record 0 first.
  // The table must outlive the map.
  explicit UnicodeGlyphMap(std::span<const char32_t> code_points = {});
  // The blocks point into the map's own storage.
  UnicodeGlyphMap(const UnicodeGlyphMap&) = delete;
  UnicodeGlyphMap& operator=(const UnicodeGlyphMap&) = delete;

  // The key of the glyph of `c`, or kNoGlyph when the font has none.
  GlyphKey Find(char32_t c) {
    if (c < 0x10000) {
      const uint32_t entry = blocks_[c / kBlockSize][c % kBlockSize];
      // kAbsent gives kNoGlyph.
      if (entry != kNotKeyed && entry != kBeyond16) return GlyphKey(entry - kKeyBase);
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
  // The Basic Multilingual Plane in blocks of 256 code points. A block is
  // made when a character of it is first looked up (so a document touches
  // as few pages as it has blocks); until then it is the shared block of
  // kNotKeyed. An entry is kNotKeyed before the character's first look-up,
  // kAbsent when the font has no glyph for it, kBeyond16 when its key does
  // not fit in 16 bits (kept in wide_), else its key + kKeyBase.
  static constexpr size_t kBlockSize = 256;
  static constexpr size_t kBlocks = 0x10000 / kBlockSize;
  static constexpr uint16_t kNotKeyed = 0;
  static constexpr uint16_t kAbsent = 1;
  static constexpr uint16_t kKeyBase = 2;
  static constexpr uint16_t kBeyond16 = 0xFFFF;
  static_assert(GlyphKey(uint32_t{kAbsent} - kKeyBase) == kNoGlyph);
  using Block = std::array<uint16_t, kBlockSize>;
  static const Block kUnmadeBlock;

  GlyphKey LookUp(char32_t c);
  // Makes the block of code point `c` (< 0x10000).
  void MakeBlock(size_t block);
  // A new key for record `record`.
  GlyphKey NewKey(uint32_t record);

  std::span<const char32_t> points_;
  std::array<const uint16_t*, kBlocks> blocks_;
  // The blocks made (room for every block is reserved, so the storage
  // never moves), and per block made the part of the font's table in it:
  // its first record and how many.
  std::vector<Block> made_;
  std::array<uint16_t, kBlocks> made_index_{};
  std::array<uint32_t, kBlocks> table_lo_{};
  std::array<uint16_t, kBlocks> table_count_{};
  std::unordered_map<char32_t, GlyphKey> wide_;  // above U+FFFF, and BMP keys past 16 bits
  std::vector<uint32_t> records_;                // per key
};

}  // namespace tv::tolvane

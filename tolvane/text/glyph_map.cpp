/*
 * Gives characters dense glyph keys on first use. Find answers from the 16-bit block entries and
 * goes to LookUp for a first meeting, a code point from U+10000 up or a key too wide for an entry.
 * LookUp makes the block if needed, finds the record in the sorted table and has NewKey number it.
 * Absence is stored too, so a repeated miss needs no second search.
 */
#include "tolvane/text/glyph_map.h"

#include <algorithm>

namespace tv::tolvane {

const UnicodeGlyphMap::Block UnicodeGlyphMap::kUnmadeBlock{};

UnicodeGlyphMap::UnicodeGlyphMap(std::span<const char32_t> code_points) : points_(code_points) {
  blocks_.fill(kUnmadeBlock.data());
  // Room for every block, taken from the system only as blocks are made.
  made_.reserve(kBlocks);
}

void UnicodeGlyphMap::MakeBlock(size_t block) {
  const char32_t start = static_cast<char32_t>(block * kBlockSize);
  const auto lo = std::lower_bound(points_.begin(), points_.end(), start);
  // The last block starts at 0xFF00, so its bound 0x10000 needs more than 16 bits.
  const auto hi = std::lower_bound(lo, points_.end(), static_cast<char32_t>(start + kBlockSize));
  Block& entries = made_.emplace_back();  // all kNotKeyed
  made_index_[block] = static_cast<uint16_t>(made_.size() - 1);
  table_lo_[block] = static_cast<uint32_t>(lo - points_.begin());
  table_count_[block] = static_cast<uint16_t>(hi - lo);
  blocks_[block] = entries.data();
}

GlyphKey UnicodeGlyphMap::NewKey(uint32_t record) {
  records_.push_back(record);
  return GlyphKey(KeyCount() - 1);
}

GlyphKey UnicodeGlyphMap::LookUp(char32_t c) {
  if (c >= 0x10000) {
    const auto [at, fresh] = wide_.try_emplace(c, kNoGlyph);
    // The entry goes in as kNoGlyph first, so a miss is remembered without further work.
    if (fresh) {
      const auto found = std::lower_bound(points_.begin(), points_.end(), c);
      if (found != points_.end() && *found == c) {
        at->second = NewKey(static_cast<uint32_t>(found - points_.begin()));
      }
    }
    return at->second;
  }
  const size_t block = c / kBlockSize;
  if (blocks_[block] == kUnmadeBlock.data()) MakeBlock(block);
  const size_t made = made_index_[block];
  uint16_t& entry = made_[made][c % kBlockSize];
  if (entry == kBeyond16) return wide_.at(c);
  if (entry != kNotKeyed) return GlyphKey(entry - kKeyBase);  // kAbsent: kNoGlyph
  // The record: in a block the font has whole, at the character's place;
  // else searched among the block's records.
  uint32_t record = static_cast<uint32_t>(table_lo_[block] + c % kBlockSize);
  // The points strictly increase, so 256 of them in one block leave no gap: with table_lo_ 300,
  // offset 5 is record 305.
  if (table_count_[block] != kBlockSize) {
    const auto lo = points_.begin() + table_lo_[block];
    const auto hi = lo + table_count_[block];
    const auto at = std::lower_bound(lo, hi, c);
    if (at == hi || *at != c) {
      entry = kAbsent;
      return kNoGlyph;
    }
    record = static_cast<uint32_t>(at - points_.begin());
  }
  const GlyphKey key = NewKey(record);
  // The last key an entry can hold is 65532, stored as 65534; key 65533 would equal kBeyond16.
  if (key + kKeyBase < kBeyond16) {
    entry = static_cast<uint16_t>(key + kKeyBase);
  } else {
    entry = kBeyond16;
    wide_.emplace(c, key);
  }
  return key;
}

size_t UnicodeGlyphMap::MemoryBytes() const {
  // The entries of wide_ as a node each.
  return sizeof(blocks_) + sizeof(made_index_) + sizeof(table_lo_) + sizeof(table_count_) +
         made_.size() * sizeof(Block) +
         wide_.size() * (sizeof(char32_t) + sizeof(GlyphKey) + 2 * sizeof(void*)) +
         records_.size() * sizeof(uint32_t);
}

}  // namespace tv::tolvane

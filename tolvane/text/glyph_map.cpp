#include "tolvane/text/glyph_map.h"

#include <algorithm>

namespace tolvane {

UnicodeGlyphMap::UnicodeGlyphMap(std::span<const char32_t> code_points) : points_(code_points) {
  // Room for every block, taken from the system only as blocks are made.
  entries_.reserve(block_of_.size() * kBlockSize);
}

GlyphKey UnicodeGlyphMap::RecordIndex(char32_t c) {
  auto first = points_.begin();
  auto last = points_.end();
  if (c < 0x10000) {
    const size_t block = c / kBlockSize;
    if (table_lo_[block] == 0) {
      const char32_t start = static_cast<char32_t>(block * kBlockSize);
      const auto lo = std::lower_bound(first, last, start);
      const auto hi = std::lower_bound(lo, last, static_cast<char32_t>(start + kBlockSize));
      table_lo_[block] = static_cast<uint32_t>(lo - first) + 1;
      table_hi_[block] = static_cast<uint32_t>(hi - first);
    }
    last = first + table_hi_[block];
    first += table_lo_[block] - 1;
  }
  const auto at = std::lower_bound(first, last, c);
  if (at == last || *at != c) return kNoGlyph;
  return static_cast<GlyphKey>(at - points_.begin());
}

GlyphKey UnicodeGlyphMap::NewKey(GlyphKey record) {
  records_.push_back(record);
  return KeyCount() - 1;
}

GlyphKey UnicodeGlyphMap::LookUp(char32_t c) {
  if (c >= 0x10000) {
    const auto [at, fresh] = wide_.try_emplace(c, kNoGlyph);
    if (fresh) {
      const GlyphKey record = RecordIndex(c);
      if (record != kNoGlyph) at->second = NewKey(record);
    }
    return at->second;
  }
  uint16_t& block = block_of_[c / kBlockSize];
  if (block == kNoBlock) {
    block = static_cast<uint16_t>(entries_.size() / kBlockSize);
    entries_.resize(entries_.size() + kBlockSize, kNotLookedUp);
  }
  uint16_t& entry = entries_[size_t{block} * kBlockSize + c % kBlockSize];
  if (entry == kBeyond16) return wide_.at(c);
  // Not looked up yet (Find takes every other entry).
  const GlyphKey record = RecordIndex(c);
  if (record == kNoGlyph) {
    entry = kAbsent;
    return kNoGlyph;
  }
  const GlyphKey key = NewKey(record);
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
  return sizeof(block_of_) + sizeof(table_lo_) + sizeof(table_hi_) +
         entries_.size() * sizeof(uint16_t) +
         wide_.size() * (sizeof(char32_t) + sizeof(GlyphKey) + 2 * sizeof(void*)) +
         records_.size() * sizeof(uint32_t);
}

}  // namespace tolvane

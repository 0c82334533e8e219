#include "tolvane/text/glyph_map.h"

#include <algorithm>

namespace tolvane {

const UnicodeGlyphMap::Block UnicodeGlyphMap::kUnmadeBlock{};

UnicodeGlyphMap::UnicodeGlyphMap(std::span<const char32_t> code_points) : points_(code_points) {
  blocks_.fill(kUnmadeBlock.data());
  // Room for every block, taken from the system only as blocks are made.
  made_.reserve(kBlocks);
  offsets_.reserve(kBlocks);
}

void UnicodeGlyphMap::MakeBlock(size_t block) {
  const char32_t start = static_cast<char32_t>(block * kBlockSize);
  const auto lo = std::lower_bound(points_.begin(), points_.end(), start);
  const auto hi = std::lower_bound(lo, points_.end(), static_cast<char32_t>(start + kBlockSize));
  Block& entries = made_.emplace_back();
  auto& offsets = offsets_.emplace_back();
  entries.fill(kAbsent);
  for (auto at = lo; at != hi; ++at) {
    entries[*at - start] = kNotKeyed;
    offsets[*at - start] = static_cast<uint8_t>(at - lo);
  }
  made_index_[block] = static_cast<uint16_t>(made_.size() - 1);
  table_lo_[block] = static_cast<uint32_t>(lo - points_.begin());
  blocks_[block] = entries.data();
}

GlyphKey UnicodeGlyphMap::NewKey(GlyphKey record) {
  records_.push_back(record);
  return KeyCount() - 1;
}

GlyphKey UnicodeGlyphMap::LookUp(char32_t c) {
  if (c >= 0x10000) {
    const auto [at, fresh] = wide_.try_emplace(c, kNoGlyph);
    if (fresh) {
      const auto found = std::lower_bound(points_.begin(), points_.end(), c);
      if (found != points_.end() && *found == c) {
        at->second = NewKey(static_cast<GlyphKey>(found - points_.begin()));
      }
    }
    return at->second;
  }
  const size_t block = c / kBlockSize;
  if (blocks_[block] == kUnmadeBlock.data()) MakeBlock(block);
  const size_t made = made_index_[block];
  uint16_t& entry = made_[made][c % kBlockSize];
  if (entry == kBeyond16) return wide_.at(c);
  if (entry != kNotKeyed) return entry - kKeyBase;  // kAbsent: kNoGlyph
  const GlyphKey key = NewKey(table_lo_[block] + offsets_[made][c % kBlockSize]);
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
  return sizeof(blocks_) + sizeof(made_index_) + sizeof(table_lo_) +
         made_.size() * (sizeof(Block) + kBlockSize) +
         wide_.size() * (sizeof(char32_t) + sizeof(GlyphKey) + 2 * sizeof(void*)) +
         records_.size() * sizeof(uint32_t);
}

}  // namespace tolvane

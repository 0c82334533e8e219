// KeptDownloads: the finished character data of recent downloads (the
// glyph doubled to 48 x 48 dots and its compressed rows, framed as the
// printer gets them after the character-code command), by glyph key. A
// glyph the slot cache sends again is copied from here rather than read,
// doubled and compressed again. The data is the same for a glyph in any
// slot: only the character-code command before it names the slot. The font
// file keeps only compressed downloads (COMPRESS): a bitmap is read and
// doubled as fast as it would be copied, so that memory is not taken.
//
// The copies live in a ring of a fixed number of bytes: each new one is
// written after the last, and once the ring is full it writes over the
// oldest. So the memory is bounded whatever the document, and what is
// kept is what was sent last, which a cache that evicts the least recently
// needed glyphs sends again soonest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/zeroed_array.h"
#include "tolvane/core/glyph_key.h"

namespace tv::tolvane {

class KeptDownloads {
 public:
  // The ring the font file keeps its downloads in: about 6000 compressed
  // glyphs of the Song font.
  static constexpr size_t kDefaultBytes = size_t{1} << 20;

  explicit KeptDownloads(size_t bytes = kDefaultBytes) : capacity_(bytes) {}

  // Forgets everything and takes keys below `glyphs` from now on.
  void Reset(size_t glyphs);
  // Forgets everything (another font file, another form of dot data).
  void Clear();

  // The data kept for `key`, valid until the next Keep or Clear; nothing
  // when it was never kept or has been written over.
  std::optional<std::string_view> Find(GlyphKey key) const;
  // Keeps `data` for `key` (in place of what was kept for it before). Data
  // too large for the ring, or a key out of range, is not kept.
  void Keep(GlyphKey key, std::string_view data);

  // The ring's bytes (its memory is taken at the first Keep).
  size_t capacity() const { return capacity_; }

 private:
  // Each copy: its length in two bytes, then the data; it never wraps
  // around the end of the ring.
  static constexpr size_t kHeader = 2;

  size_t capacity_;
  std::vector<char> ring_;
  // Where each key's copy begins as a count of bytes written to the ring
  // since the last Clear, plus one (0: none). A copy is whole while fewer
  // than capacity_ bytes have been written after its start.
  tv::ZeroedArray<uint64_t> where_;
  uint64_t head_ = 0;
};

}  // namespace tv::tolvane

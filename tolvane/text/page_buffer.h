// The page being read: PageBuffer (its lines) and PageCodeList (its
// distinct Chinese characters), and the PendingUses counters.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/zeroed_array.h"
#include "tolvane/core/gb_code.h"
#include "tolvane/core/glyph_key.h"

namespace tolvane {

// Lines 1..PAGESIZE of the current page. Each line has room for
// LINEWIDTH + 1 bytes and holds only bytes 0x20..0x7F and whole GbCodes.
// The storage is made once and made again only by Create() with new sizes.
class PageBuffer {
 public:
  // Makes the lines for the given sizes (pagesize >= 1, linewidth 1..254),
  // all empty.
  void Create(uint8_t pagesize, uint8_t linewidth);
  int PageSize() const { return pagesize_; }
  int LineWidth() const { return linewidth_; }
  int Room() const { return linewidth_ + 1; }

  // Line n, 1..PageSize().
  std::span<const uint8_t> Line(int n) const {
    return {storage_.data() + static_cast<size_t>(n - 1) * Room(), lengths_[n - 1]};
  }
  uint8_t LineLength(int n) const { return lengths_[n - 1]; }
  // Raw access for the page readers: the line's bytes and its length.
  uint8_t* LineData(int n) { return storage_.data() + static_cast<size_t>(n - 1) * Room(); }
  uint8_t& MutableLength(int n) { return lengths_[n - 1]; }
  void ClearLines();

 private:
  int pagesize_ = 0;
  int linewidth_ = 0;
  std::vector<uint8_t> storage_;
  std::vector<uint8_t> lengths_;
};

// The distinct GbCodes of the current page in order of first appearance.
struct PageCodeList {
  uint16_t PageCodeLimit = 0;  // HPSOFT x 94
  std::vector<GbCode> codes;   // codes[0..count-1]; room for PageCodeLimit
  uint16_t count = 0;
  // Pages of the Unicode readers with a Unicode font file: the codes are
  // page-local (the n-th listed code is the n-th from A1A1 on), and keys[i]
  // is the glyph key of codes[i].
  bool glyph_refs = false;
  std::vector<GlyphKey> keys;
  // Characters of the page that the font has no glyph for (shown as the
  // white square).
  uint32_t not_in_font = 0;

  // The glyph key of listed code i, and of a code in the page's lines.
  GlyphKey KeyAt(int i) const { return glyph_refs ? keys[i] : GbGlyphKey(codes[i]); }
  GlyphKey KeyOf(GbCode code) const { return glyph_refs ? keys[GbIndex(code)] : GbGlyphKey(code); }

  void Create(uint16_t limit) {
    PageCodeLimit = limit;
    codes.assign(limit, 0);
    count = 0;
  }
};

// Occurrences of each glyph still to be printed in the current file, by
// GlyphKey: kGbTableSize counters for a font file in GB2312 order, one per
// glyph for a Unicode font file (Resize). Held in 32 bits so that a
// character used more than 65535 times counts right.
class PendingUses {
 public:
  PendingUses() = default;
  void Resize(size_t glyphs) { counts_.Assign(glyphs); }
  size_t size() const { return counts_.size(); }
  void fill(uint32_t value) {
    if (value == 0) {
      counts_.Clear();
    } else {
      std::fill(counts_.begin(), counts_.end(), value);
    }
  }
  uint32_t& operator[](GlyphKey key) { return counts_[key]; }
  uint32_t operator[](GlyphKey key) const { return counts_[key]; }
  auto begin() const { return counts_.begin(); }
  auto end() const { return counts_.end(); }

 private:
  tv::ZeroedArray<uint32_t> counts_ = tv::ZeroedArray<uint32_t>(kGbTableSize);
};

}  // namespace tolvane

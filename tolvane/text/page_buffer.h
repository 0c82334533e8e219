// The page being read: PageBuffer (its lines) and PageCodeList (its
// distinct Chinese characters), and the PendingUses counters.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tolvane/core/gb_code.h"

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
  std::vector<uint32_t> keys;
  // Characters of the page that the font has no glyph for (shown as the
  // white square).
  uint32_t not_in_font = 0;

  void Create(uint16_t limit) {
    PageCodeLimit = limit;
    codes.assign(limit, 0);
    count = 0;
  }
};

// Occurrences of each GbCode still to be printed in the current file. Held
// in 32 bits so that a character used more than 65535 times counts right.
using PendingUses = std::array<uint32_t, kGbTableSize>;

}  // namespace tolvane

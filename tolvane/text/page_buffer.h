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
#include "tolvane/core/reader_options.h"

namespace tv::tolvane {

// Lines 1..PAGESIZE of the current page. Each line has room for
// LINEWIDTH + 1 bytes and holds only bytes 0x20..0x7F and whole GbCodes;
// with LINEBREAK=RULES closing marks may hang past it, up to Capacity().
// The storage is made once and made again only by Create() with new sizes.
class PageBuffer {
 public:
  // Bytes a line broken by the rules may hold past its room: two
  // full-width closing marks.
  static constexpr int kHangRoom = kMostHangRoom;

  // Makes the lines for the given sizes (pagesize >= 1, linewidth 1..254),
  // all empty.
  void Create(uint8_t pagesize, uint8_t linewidth);
  int PageSize() const { return pagesize_; }
  int LineWidth() const { return linewidth_; }
  int Room() const { return linewidth_ + 1; }
  // The longest a line can be (its length is a byte).
  int Capacity() const { return std::min(Room() + kHangRoom, 255); }

  // Line n, 1..PageSize().
  std::span<const uint8_t> Line(int n) const {
    return {storage_.data() + static_cast<size_t>(n - 1) * Stride(), lengths_[n - 1]};
  }
  uint8_t LineLength(int n) const { return lengths_[n - 1]; }
  // Raw access for the page readers: the line's bytes and its length.
  // A reader may store a word of kSpill bytes at any length below the
  // line's room: the bytes past the length are not part of the line.
  static constexpr int kSpill = 8;
  uint8_t* LineData(int n) { return storage_.data() + static_cast<size_t>(n - 1) * Stride(); }
  uint8_t& MutableLength(int n) { return lengths_[n - 1]; }
  void ClearLines();

 private:
  int Stride() const { return Room() + kHangRoom; }

  int pagesize_ = 0;
  int linewidth_ = 0;
  std::vector<uint8_t> storage_;
  std::vector<uint8_t> lengths_;
};

// The distinct characters of the current page in order of first
// appearance, the glyph key of each, and on a page of GbCodes how often the
// page uses each.
class PageCodeList {
 public:
  uint16_t PageCodeLimit = 0;  // HPSOFT x 94
  uint16_t count = 0;
  // Pages of a font file in GB2312 order: the lines hold GbCodes, listed in
  // gb_codes[0..count-1] (room for PageCodeLimit).
  std::vector<GbCode> gb_codes;
  // Pages read for a Unicode font file: the lines hold PageRefs, and the
  // list holds the glyph key of each position (SetRefKey).
  bool glyph_refs = false;
  // Characters of the page that the font has no glyph for (shown as the
  // white square).
  uint32_t not_in_font = 0;

  // The glyph key of listed entry i (0..count-1).
  GlyphKey KeyAt(int i) const { return glyph_refs ? ref_keys_[i] : GbGlyphKey(gb_codes[i]); }
  // The glyph key of the two bytes of a character in the page's lines.
  GlyphKey KeyOfLine(uint8_t first, uint8_t second) const {
    return KeysOfLines().Of(first, second);
  }
  // The same as a value, for a loop that writes bytes (which could
  // otherwise be taken to change the list).
  struct LineKeys {
    bool refs;
    const GlyphKey* ref_keys;
    GlyphKey Of(uint8_t first, uint8_t second) const {
      return refs ? ref_keys[PageRef::OfBytes(first, second).position()]
                  : GbGlyphKey(MakeGbCode(first, second));
    }
  };
  LineKeys KeysOfLines() const { return {glyph_refs, ref_keys_.data()}; }

  // The glyph at `position` of a page of PageRefs.
  void SetRefKey(int position, GlyphKey key) { ref_keys_[position] = key; }
  // Room for PageCodeLimit positions of PageRefs.
  void MakeRefRoom() { ref_keys_.resize(PageCodeLimit); }

  void Create(uint16_t limit) {
    PageCodeLimit = limit;
    gb_codes.assign(limit, GbCode(0));
    count = 0;
    std::fill(gb_uses_.begin(), gb_uses_.end(), uint16_t{0});
    gb_uses_set_ = 0;
  }

  // How often the page uses each code of gb_codes, by UseIndex (0: a code
  // the page has not listed). A page holds at most 255 lines of 127 codes,
  // so a count fits 16 bits. The readers count as they list (BeginGbUses,
  // then one increment per use, EndGbUses).
  uint16_t UsesOf(GbCode code) const { return gb_uses_[static_cast<size_t>(UseIndex(code))]; }
  uint16_t* GbUses() { return gb_uses_.data(); }
  // The place of a code in that table: the code less the lowest code, so
  // that a reader that has the code in a register indexes the table with
  // it directly. Every code of bytes 0xA1..0xFE has one.
  static constexpr int kLowestCode = 0xA1A1;
  static constexpr size_t kUseTableSize = 0xFEFE - kLowestCode + 1;
  static constexpr size_t UseIndex(GbCode code) {
    return static_cast<size_t>(static_cast<int>(code) - kLowestCode);
  }
  // Clears the counts the last page set: only the codes it listed, not the
  // whole table.
  void BeginGbUses() {
    for (int i = 0; i < gb_uses_set_; ++i) gb_uses_[UseIndex(gb_codes[i])] = 0;
    gb_uses_set_ = 0;
  }
  // The page's counts are set for gb_codes[0..count-1].
  void EndGbUses() { gb_uses_set_ = glyph_refs ? 0 : count; }

 private:
  std::vector<GlyphKey> ref_keys_;
  std::vector<uint16_t> gb_uses_ = std::vector<uint16_t>(kUseTableSize);
  int gb_uses_set_ = 0;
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

}  // namespace tv::tolvane

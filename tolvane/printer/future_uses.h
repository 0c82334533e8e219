// FutureUses: for every glyph (GlyphKey) of the file being printed, the pages in the
// print range on which it occurs, as the pre-scan found them. With
// EVICTION=FARTHEST the slot cache asks it for each resident key's next
// page of use and gives up the slot whose next use lies farthest ahead.
// The record holds a bounded number of (page, key) entries, 6 bytes each
// while it is built (4 once grouped): a file with more is recorded up to the last page that
// fits, and from the next page on the slot cache uses the queue order.
#pragma once

#include <cstdint>
#include <vector>

#include "tolvane/core/glyph_key.h"
#include "tolvane/text/page_buffer.h"
#include "tolvane/text/prescan.h"

namespace tv::tolvane {

class FutureUses : public PreScanObserver {
 public:
  // The next use of a key that the rest of the file does not use.
  static constexpr uint64_t kNever = UINT64_MAX;
  // At most this many (page, key) entries are kept for one file (about
  // 94 MB of text at HPSOFT 1, and 100 MB of memory).
  static constexpr size_t kDefaultEntryLimit = size_t{1} << 24;

  explicit FutureUses(size_t entry_limit = kDefaultEntryLimit) : limit_(entry_limit) {}

  // PreScanObserver: Begin forgets the last file; Page records the keys of
  // a page in the print range (pages come in increasing number, each number
  // one above the last); End groups the record by key.
  void Begin() override;
  void Page(uint64_t page_number, const PageCodeList& list) override;
  void End() override;

  // True when the record of the current file reaches `page_number`: the
  // next uses of every key up to the record's end are known.
  bool Covers(uint64_t page_number) const {
    return ready_ && page_number >= first_page_ && page_number - first_page_ < pages_seen_;
  }
  // The first page the record leaves out because it was full (or because
  // the pages came out of order); kNever when it holds the whole file.
  uint64_t FullFromPage() const { return full_from_; }

  // The first page after `page_number` on which `key` occurs, or kNever.
  // For each key, successive calls must not go back to an earlier page
  // (the print pass only goes forward); each call costs amortized O(1).
  uint64_t NextUseAfter(GlyphKey key, uint64_t page_number);

  // The number of glyph keys of the font (kGbTableSize for a font file in
  // GB2312 order); the record is grouped by them.
  void SetGlyphCount(size_t glyphs) { glyphs_ = glyphs; }

 private:
  size_t limit_;
  size_t glyphs_ = kGbTableSize;
  size_t bound_ = 0;  // after End: the codes below it are grouped
  bool ready_ = false;
  uint64_t full_from_ = kNever;
  uint64_t first_page_ = 0;
  uint32_t pages_seen_ = 0;
  // While recording: the keys of each page, page after page, and where
  // each page's keys begin. A key below 0xFFFF takes one 16-bit unit; a
  // larger one (a Unicode font of that many glyphs) the unit 0xFFFF and
  // two more, its high and low halves.
  std::vector<uint16_t> page_keys_;
  std::vector<uint32_t> page_start_;
  size_t entries_ = 0;
  // After End: for each key, its pages (as offsets from the
  // first page) at uses_[start_[i] .. start_[i + 1]), and the next one not
  // yet passed at cursor_[i].
  std::vector<uint32_t> uses_;
  std::vector<uint32_t> start_;
  std::vector<uint32_t> cursor_;
};

}  // namespace tv::tolvane

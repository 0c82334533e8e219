#include "tolvane/printer/future_uses.h"

#include <algorithm>

namespace tv::tolvane {
namespace {

// The unit that says a key of more than 16 bits follows.
constexpr uint16_t kWideKey = 0xFFFF;

// Calls `fn` with each key recorded in units[from, to).
template <typename Fn>
void EachKey(const std::vector<uint16_t>& units, size_t from, size_t to, Fn fn) {
  for (size_t k = from; k < to;) {
    uint32_t key = units[k++];
    if (key == kWideKey) {
      key = uint32_t{units[k]} << 16 | units[k + 1];
      k += 2;
    }
    fn(GlyphKey(key));
  }
}

}  // namespace

void FutureUses::Begin() {
  ready_ = false;
  full_from_ = kNever;
  first_page_ = 0;
  pages_seen_ = 0;
  entries_ = 0;
  page_keys_.clear();
  page_start_.clear();
}

void FutureUses::Page(uint64_t page_number, const PageCodeList& list) {
  if (full_from_ != kNever) return;
  if (pages_seen_ == 0) first_page_ = page_number;
  if (page_number != first_page_ + pages_seen_ || pages_seen_ == UINT32_MAX ||
      entries_ + list.count > limit_) {
    // Too much to keep (or pages out of order): the record ends before this
    // page, and the queue order decides from here on.
    full_from_ = page_number;
    return;
  }
  page_start_.push_back(static_cast<uint32_t>(page_keys_.size()));
  for (int i = 0; i < list.count; ++i) {
    const GlyphKey key = list.KeyAt(i);
    if (key < kWideKey) {
      page_keys_.push_back(static_cast<uint16_t>(key));
    } else {
      page_keys_.insert(page_keys_.end(), {kWideKey, static_cast<uint16_t>(key >> 16),
                                           static_cast<uint16_t>(key & 0xFFFF)});
    }
  }
  entries_ += static_cast<size_t>(list.count);
  ++pages_seen_;
}

void FutureUses::End() {
  // The tables cover the keys up to the largest recorded (the keys of a
  // Unicode font are given in the order the document meets the glyphs, so
  // that is its distinct glyphs, not the font's); a key past it has no
  // next use.
  bound_ = 0;
  EachKey(page_keys_, 0, page_keys_.size(), [&](GlyphKey key) {
    if (key < glyphs_ && key >= bound_) bound_ = key + 1;
  });
  start_.assign(bound_ + 1, 0);
  cursor_.assign(bound_, 0);
  uses_.clear();
  // Counting sort of the (page, key) entries by key; within a key the
  // pages stay in increasing order.
  EachKey(page_keys_, 0, page_keys_.size(), [&](GlyphKey key) {
    if (key < bound_) ++start_[key + 1];
  });
  for (size_t i = 0; i < bound_; ++i) start_[i + 1] += start_[i];
  uses_.resize(start_[bound_]);
  std::copy(start_.begin(), start_.end() - 1, cursor_.begin());
  page_start_.push_back(static_cast<uint32_t>(page_keys_.size()));
  for (uint32_t p = 0; p < pages_seen_; ++p) {
    EachKey(page_keys_, page_start_[p], page_start_[p + 1], [&](GlyphKey key) {
      if (key < bound_) uses_[cursor_[key]++] = p;
    });
  }
  std::copy(start_.begin(), start_.end() - 1, cursor_.begin());
  // The pages' lists are done with: their memory goes back.
  std::vector<uint16_t>().swap(page_keys_);
  std::vector<uint32_t>().swap(page_start_);
  ready_ = true;
}

uint64_t FutureUses::NextUseAfter(GlyphKey key, uint64_t page_number) {
  if (!ready_ || key >= bound_) return kNever;
  const GlyphKey i = key;
  const uint32_t end = start_[i + 1];
  uint32_t& c = cursor_[i];
  while (c < end && first_page_ + uses_[c] <= page_number) ++c;
  return c < end ? first_page_ + uses_[c] : kNever;
}

}  // namespace tv::tolvane

#include "tolvane/printer/future_uses.h"

#include <algorithm>

namespace tolvane {
namespace {

// The unit that says a code of more than 16 bits follows.
constexpr uint16_t kWideKey = 0xFFFF;

// Calls `fn` with each code recorded in units[from, to).
template <typename Fn>
void EachKey(const std::vector<uint16_t>& units, size_t from, size_t to, Fn fn) {
  for (size_t k = from; k < to;) {
    GlyphKey key = units[k++];
    if (key == kWideKey) {
      key = static_cast<GlyphKey>(units[k]) << 16 | units[k + 1];
      k += 2;
    }
    fn(key);
  }
}

}  // namespace

void FutureUses::Begin() {
  ready_ = false;
  full_from_ = kNever;
  first_page_ = 0;
  pages_seen_ = 0;
  entries_ = 0;
  page_codes_.clear();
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
  page_start_.push_back(static_cast<uint32_t>(page_codes_.size()));
  for (int i = 0; i < list.count; ++i) {
    const GlyphKey key = list.KeyAt(i);
    if (key < kWideKey) {
      page_codes_.push_back(static_cast<uint16_t>(key));
    } else {
      page_codes_.insert(page_codes_.end(), {kWideKey, static_cast<uint16_t>(key >> 16),
                                             static_cast<uint16_t>(key & 0xFFFF)});
    }
  }
  entries_ += static_cast<size_t>(list.count);
  ++pages_seen_;
}

void FutureUses::End() {
  // The tables cover the codes up to the largest recorded (the keys of a
  // Unicode font are given in the order the document meets the glyphs, so
  // that is its distinct glyphs, not the font's); a code past it has no
  // next use.
  bound_ = 0;
  EachKey(page_codes_, 0, page_codes_.size(), [&](GlyphKey code) {
    if (code < glyphs_ && code >= bound_) bound_ = code + 1;
  });
  start_.assign(bound_ + 1, 0);
  cursor_.assign(bound_, 0);
  uses_.clear();
  // Counting sort of the (page, code) entries by code; within a code the
  // pages stay in increasing order.
  EachKey(page_codes_, 0, page_codes_.size(), [&](GlyphKey code) {
    if (code < bound_) ++start_[code + 1];
  });
  for (size_t i = 0; i < bound_; ++i) start_[i + 1] += start_[i];
  uses_.resize(start_[bound_]);
  std::copy(start_.begin(), start_.end() - 1, cursor_.begin());
  page_start_.push_back(static_cast<uint32_t>(page_codes_.size()));
  for (uint32_t p = 0; p < pages_seen_; ++p) {
    EachKey(page_codes_, page_start_[p], page_start_[p + 1], [&](GlyphKey code) {
      if (code < bound_) uses_[cursor_[code]++] = p;
    });
  }
  std::copy(start_.begin(), start_.end() - 1, cursor_.begin());
  // The pages' lists are done with: their memory goes back.
  std::vector<uint16_t>().swap(page_codes_);
  std::vector<uint32_t>().swap(page_start_);
  ready_ = true;
}

uint64_t FutureUses::NextUseAfter(GlyphKey code, uint64_t page_number) {
  if (!ready_ || code >= bound_) return kNever;
  const GlyphKey i = code;
  const uint32_t end = start_[i + 1];
  uint32_t& c = cursor_[i];
  while (c < end && first_page_ + uses_[c] <= page_number) ++c;
  return c < end ? first_page_ + uses_[c] : kNever;
}

}  // namespace tolvane

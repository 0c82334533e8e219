#include "tolvane/printer/future_uses.h"

#include <algorithm>

namespace tolvane {

void FutureUses::Begin() {
  ready_ = false;
  full_from_ = kNever;
  first_page_ = 0;
  pages_seen_ = 0;
  page_codes_.clear();
  page_start_.clear();
}

void FutureUses::Page(uint64_t page_number, const PageCodeList& list) {
  if (full_from_ != kNever) return;
  if (pages_seen_ == 0) first_page_ = page_number;
  if (page_number != first_page_ + pages_seen_ || pages_seen_ == UINT32_MAX ||
      page_codes_.size() + list.count > limit_) {
    // Too much to keep (or pages out of order): the record ends before this
    // page, and the queue order decides from here on.
    full_from_ = page_number;
    return;
  }
  page_start_.push_back(static_cast<uint32_t>(page_codes_.size()));
  page_codes_.insert(page_codes_.end(), list.codes.begin(), list.codes.begin() + list.count);
  ++pages_seen_;
}

void FutureUses::End() {
  start_.assign(kGbTableSize + 1, 0);
  cursor_.assign(kGbTableSize, 0);
  uses_.clear();
  // Counting sort of the (page, code) entries by code; within a code the
  // pages stay in increasing order.
  for (GbCode code : page_codes_) {
    if (IsTableGbCode(code)) ++start_[GbIndex(code) + 1];
  }
  for (int i = 0; i < kGbTableSize; ++i) start_[i + 1] += start_[i];
  uses_.resize(start_[kGbTableSize]);
  std::copy(start_.begin(), start_.end() - 1, cursor_.begin());
  page_start_.push_back(static_cast<uint32_t>(page_codes_.size()));
  for (uint32_t p = 0; p < pages_seen_; ++p) {
    for (uint32_t k = page_start_[p]; k < page_start_[p + 1]; ++k) {
      const GbCode code = page_codes_[k];
      if (IsTableGbCode(code)) uses_[cursor_[GbIndex(code)]++] = p;
    }
  }
  std::copy(start_.begin(), start_.end() - 1, cursor_.begin());
  // The pages' lists are done with: their memory goes back.
  std::vector<GbCode>().swap(page_codes_);
  std::vector<uint32_t>().swap(page_start_);
  ready_ = true;
}

uint64_t FutureUses::NextUseAfter(GbCode code, uint64_t page_number) {
  if (!ready_ || !IsTableGbCode(code)) return kNever;
  const int i = GbIndex(code);
  const uint32_t end = start_[i + 1];
  uint32_t& c = cursor_[i];
  while (c < end && first_page_ + uses_[c] <= page_number) ++c;
  return c < end ? first_page_ + uses_[c] : kNever;
}

}  // namespace tolvane

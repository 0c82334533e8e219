#include "tolvane/printer/slot_cache.h"

#include <algorithm>
#include <cstring>

#include "common/check.h"
#include "tolvane/printer/future_uses.h"

namespace tolvane {

std::optional<size_t> FindCode(std::span<const GlyphKey> table, size_t n, GlyphKey code) {
  const size_t count = std::min(n, table.size());
  const GlyphKey* entries = table.data();
  // Blocks of 16 entries are compared as four vectors of 4 at once; the
  // first block with a match is then searched entry by entry.
  using Vector = uint32_t __attribute__((vector_size(16)));
  constexpr size_t kBlock = 16;
  const Vector wanted = Vector{} + code;
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    Vector a, b, c, d;
    std::memcpy(&a, entries + i, sizeof a);
    std::memcpy(&b, entries + i + 4, sizeof b);
    std::memcpy(&c, entries + i + 8, sizeof c);
    std::memcpy(&d, entries + i + 12, sizeof d);
    const Vector hits = (a == wanted) | (b == wanted) | (c == wanted) | (d == wanted);
    uint64_t words[2];
    std::memcpy(words, &hits, sizeof words);
    if ((words[0] | words[1]) != 0) break;
  }
  for (; i < count; ++i) {
    if (entries[i] == code) return i;
  }
  return std::nullopt;
}

void SlotCache::Create(uint8_t hpsoft, size_t glyphs) {
  hpsoft_ = hpsoft;
  limit_ = hpsoft * 94;
  resident_.Resize(glyphs);
  page_mark_.Assign(glyphs);
  page_generation_ = 0;
  free_.assign(limit_, FontSlot{});
  queue_.assign(limit_, 0);
  candidates_.reserve(static_cast<size_t>(limit_));
  Reset();
}

void SlotCache::Reset() {
  resident_.Clear();
  queue_count_ = 0;
  FillFreeSlots();
}

// The pops give (1, 33), (1, 34), ..., (1, 126), (2, 33), ..., (HPSOFT, 126).
void SlotCache::FillFreeSlots() {
  free_count_ = 0;
  for (int f = hpsoft_; f >= 1; --f) {
    for (int n = 126; n >= 33; --n) {
      free_[free_count_++] = FontSlot{static_cast<uint8_t>(f), static_cast<uint8_t>(n)};
    }
  }
}

void SlotCache::RemoveAndAppend(size_t i, GlyphKey code) {
  auto q = queue_.begin();
  std::copy(q + static_cast<ptrdiff_t>(i) + 1, q + static_cast<ptrdiff_t>(queue_count_),
            q + static_cast<ptrdiff_t>(i));
  queue_[queue_count_ - 1] = code;
}

void SlotCache::BeginPage(const PageCodeList& list, uint64_t page_number) {
  page_number_ = page_number;
  candidates_ranked_ = false;
  if (++page_generation_ == 0) {
    page_mark_.Clear();
    page_generation_ = 1;
  }
  for (int p = 0; p < list.count; ++p) page_mark_[list.KeyAt(p)] = page_generation_;
  // The page evicts at most as many codes as it lacks.
  page_missing_ = 0;
  if (future_ != nullptr) {
    for (int p = 0; p < list.count; ++p)
      page_missing_ += resident_.IsResident(list.KeyAt(p)) ? 0 : 1;
  }
}

void SlotCache::UseFarthestEviction(FutureUses* future) {
  future_ = future;
  candidates_ranked_ = false;
}

// Farthest next use first; among equal ones, the nearest the front.
bool SlotCache::Farther(const Candidate& a, const Candidate& b) {
  return a.next_use != b.next_use ? a.next_use > b.next_use : a.position < b.position;
}

std::optional<size_t> SlotCache::FarthestVictim() {
  if (!candidates_ranked_) {
    candidates_.clear();
    for (size_t i = 0; i < queue_count_; ++i) {
      const GlyphKey entry = queue_[i];
      if (OnCurrentPage(entry)) continue;
      candidates_.push_back({future_->NextUseAfter(entry, page_number_), i, entry});
    }
    // Only the first ones in the order are needed: as many as the page
    // lacks codes, put in order; the rest is ordered only if ever reached.
    const size_t wanted = std::min(candidates_.size(), std::max<size_t>(page_missing_, 1));
    if (wanted > 0) {
      std::nth_element(candidates_.begin(), candidates_.begin() + (wanted - 1), candidates_.end(),
                       Farther);
      std::sort(candidates_.begin(), candidates_.begin() + wanted, Farther);
    }
    candidates_sorted_ = wanted;
    candidates_taken_ = 0;
    candidates_ranked_ = true;
  }
  while (candidates_taken_ < candidates_.size()) {
    if (candidates_taken_ == candidates_sorted_) {
      std::sort(candidates_.begin() + candidates_taken_, candidates_.end(), Farther);
      candidates_sorted_ = candidates_.size();
    }
    const GlyphKey victim = candidates_[candidates_taken_++].code;
    // Evictions only remove ranked entries, so the victim is still queued.
    const std::optional<size_t> i = FindCode(queue_, queue_count_, victim);
    if (i && !OnCurrentPage(victim)) return i;
  }
  return std::nullopt;
}

size_t SlotCache::VictimIndex() {
  if (future_ != nullptr && future_->Covers(page_number_)) {
    if (const std::optional<size_t> i = FarthestVictim()) return *i;
  }
  for (size_t i = 0; i < queue_count_; ++i) {
    if (!OnCurrentPage(queue_[i])) return i;
  }
  // A page lists at most PageCodeLimit codes, so with every slot taken
  // one resident code is not on it.
  TV_CHECK(false, "no font slot to reuse");
  return 0;
}

std::optional<FontSlot> SlotCache::MakeResident(GlyphKey code) {
  TV_CHECK(OnCurrentPage(code), "a code made resident is on the current page");
  if (resident_.IsResident(code)) {
    if (const std::optional<size_t> i = FindCode(queue_, queue_count_, code)) {
      RemoveAndAppend(*i, code);
    }
    return std::nullopt;
  }
  FontSlot slot;
  if (free_count_ == 0) {
    const size_t i = VictimIndex();
    const GlyphKey victim = queue_[i];
    slot = resident_[victim];
    resident_[victim] = FontSlot{};
    RemoveAndAppend(i, code);
  } else {
    slot = free_[--free_count_];
    queue_[queue_count_++] = code;
  }
  resident_[code] = slot;
  return slot;
}

void SlotCache::NoteLastUse(GlyphKey code) {
  const std::optional<size_t> i = FindCode(queue_, queue_count_, code);
  TV_CHECK(i.has_value(), "a printed character is in the slot queue");
  if (*i == 0) return;
  auto q = queue_.begin();
  std::copy_backward(q, q + static_cast<ptrdiff_t>(*i), q + static_cast<ptrdiff_t>(*i) + 1);
  queue_[0] = code;
}

std::string SlotCache::CheckInvariants(const PageCodeList* page) const {
  if (static_cast<int>(queue_count_) + free_count_ != limit_) {
    return "queue count + free count != PageCodeLimit";
  }
  std::vector<uint8_t> in_queue(resident_.size(), 0);
  std::vector<uint8_t> slot_used(static_cast<size_t>(hpsoft_) * 94, 0);
  auto claim = [&](FontSlot s) -> bool {
    if (s.font_id < 1 || s.font_id > hpsoft_ || s.char_code < 33 || s.char_code > 126) {
      return false;
    }
    uint8_t& used = slot_used[(s.font_id - 1) * 94 + (s.char_code - 33)];
    if (used) return false;
    used = 1;
    return true;
  };
  for (size_t i = 0; i < queue_count_; ++i) {
    const GlyphKey code = queue_[i];
    if (code >= resident_.size()) return "queue entry is no glyph of the font";
    if (in_queue[code]++) return "code twice in the queue";
    if (!resident_.IsResident(code)) return "queued code is not resident";
    if (!claim(resident_[code])) return "slot held twice or out of range";
  }
  for (int i = 0; i < free_count_; ++i) {
    if (!claim(free_[i])) return "free slot also held, or out of range";
  }
  for (GlyphKey code = 0; code < resident_.size(); ++code) {
    if (resident_.IsResident(code) && !in_queue[code]) return "resident code not in the queue";
  }
  if (page != nullptr) {
    for (int p = 0; p < page->count; ++p) {
      if (!resident_.IsResident(page->KeyAt(p))) return "code of the page not resident";
    }
  }
  return "";
}

}  // namespace tolvane

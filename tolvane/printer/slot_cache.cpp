#include "tolvane/printer/slot_cache.h"

#include <algorithm>

#include "common/check.h"
#include "tolvane/printer/future_uses.h"

namespace tv::tolvane {

void SlotCache::Create(uint8_t hpsoft, size_t glyphs, SlotLayout layout) {
  hpsoft_ = hpsoft;
  limit_ = hpsoft * 94;
  slots_per_font_ = layout == SlotLayout::kFontsOf188 ? 188 : 94;
  // Tables of the right size with nothing queued are kept as they are:
  // then no key is resident, a key's links mean nothing, and the page
  // marks are all older than the generation kept with them.
  if (resident_.size() != glyphs || queue_count_ != 0) {
    resident_.Resize(glyphs);
    page_mark_.Assign(glyphs);
    page_generation_ = 0;
    links_.Assign(glyphs);
  }
  free_.assign(limit_, FontSlot{});
  candidates_.reserve(static_cast<size_t>(limit_));
  EmptyQueue();
}

void SlotCache::Reset() {
  resident_.Clear();
  EmptyQueue();
}

void SlotCache::EmptyQueue() {
  head_ = tail_ = kNone;
  queue_count_ = 0;
  scan_valid_ = false;
  FillFreeSlots();
}

FontSlot SlotCache::SlotAt(int index) const {
  const int font = 1 + index / slots_per_font_;
  const int at = index % slots_per_font_;
  const int code = at < 94 ? 33 + at : 161 + (at - 94);
  return FontSlot{static_cast<uint8_t>(font), static_cast<uint8_t>(code)};
}

int SlotCache::IndexOf(FontSlot slot) const {
  const int code = slot.char_code;
  int at = -1;
  if (code >= 33 && code <= 126) at = code - 33;
  if (slots_per_font_ == 188 && code >= 161 && code <= 254) at = 94 + (code - 161);
  const int index = (slot.font_id - 1) * slots_per_font_ + at;
  return slot.font_id >= 1 && at >= 0 && index < limit_ ? index : -1;
}

// The pops give (1, 33), (1, 34), ..., (1, 126), (2, 33), ..., (HPSOFT, 126)
// with 94 slots to a font; with 188, (1, 126) is followed by (1, 161) ...
// (1, 254), then (2, 33).
void SlotCache::FillFreeSlots() {
  free_count_ = 0;
  for (int index = limit_ - 1; index >= 0; --index) free_[free_count_++] = SlotAt(index);
}

void SlotCache::PushFront(GlyphKey key) {
  links_[key] = Link{kNone, head_};
  if (head_ == kNone) {
    tail_ = Ref(key);
  } else {
    links_[KeyOf(head_)].prev = Ref(key);
  }
  head_ = Ref(key);
  ++queue_count_;
  // The key now in front may not be on the page.
  scan_valid_ = false;
}

std::vector<GlyphKey> SlotCache::Queue() const {
  std::vector<GlyphKey> keys;
  keys.reserve(queue_count_);
  // Bounded, so that links broken into a ring still end (CheckInvariants).
  for (uint32_t r = head_; r != kNone && keys.size() <= static_cast<size_t>(limit_);
       r = links_[KeyOf(r)].next) {
    keys.push_back(KeyOf(r));
  }
  return keys;
}

int SlotCache::BeginPage(const PageCodeList& list, uint64_t page_number) {
  page_number_ = page_number;
  candidates_ranked_ = false;
  scan_valid_ = false;
  if (++page_generation_ == 0) {
    page_mark_.Clear();
    page_generation_ = 1;
  }
  // One pass marks the page's keys and counts those not resident (the
  // page evicts at most as many keys as it lacks).
  uint32_t* const marks = page_mark_.data();
  const uint32_t generation = page_generation_;
  int missing = 0;
  auto mark = [&](GlyphKey key) {
    marks[key] = generation;
    missing += resident_.IsResident(key) ? 0 : 1;
  };
  if (list.glyph_refs) {
    for (int p = 0; p < list.count; ++p) mark(list.KeyAt(p));
  } else {
    for (int p = 0; p < list.count; ++p) mark(GbGlyphKey(list.gb_codes[p]));
  }
  page_missing_ = missing;
  return missing;
}

void SlotCache::UseFarthestEviction(FutureUses* future) {
  future_ = future;
  candidates_ranked_ = false;
}

// Farthest next use first; among equal ones, the nearest the front.
bool SlotCache::Farther(const Candidate& a, const Candidate& b) {
  return a.next_use != b.next_use ? a.next_use > b.next_use : a.position < b.position;
}

std::optional<GlyphKey> SlotCache::FarthestVictim() {
  if (!candidates_ranked_) {
    candidates_.clear();
    uint32_t i = 0;
    for (uint32_t r = head_; r != kNone; r = links_[KeyOf(r)].next, ++i) {
      const GlyphKey entry = KeyOf(r);
      if (OnCurrentPage(entry)) continue;
      candidates_.push_back({future_->NextUseAfter(entry, page_number_), i, entry});
    }
    // Only the first ones in the order are needed: as many as the page
    // lacks keys, put in order; the rest is ordered only if ever reached.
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
    const GlyphKey victim = candidates_[candidates_taken_++].key;
    // Evictions only remove ranked entries, each once, and a key that
    // comes back within the page is on it: an entry not on the page is
    // still queued.
    if (!OnCurrentPage(victim) && resident_.IsResident(victim)) return victim;
  }
  return std::nullopt;
}

GlyphKey SlotCache::Victim() {
  if (future_ != nullptr && future_->Covers(page_number_)) {
    if (const std::optional<GlyphKey> victim = FarthestVictim()) return *victim;
  }
  uint32_t r = scan_valid_ ? scan_ : head_;
  while (r != kNone && OnCurrentPage(KeyOf(r))) r = links_[KeyOf(r)].next;
  // A page lists at most PageCodeLimit keys, so with every slot taken
  // one resident key is not on it.
  TV_CHECK(r != kNone, "no font slot to reuse");
  // The keys passed over are on the page; the search goes on after them.
  scan_ = r;
  scan_valid_ = true;
  return KeyOf(r);
}

FontSlot SlotCache::TakeSlot(GlyphKey key) {
  FontSlot slot;
  if (free_count_ == 0) {
    const GlyphKey victim = Victim();
    slot = resident_[victim];
    resident_[victim] = FontSlot{};
    Unlink(victim);
  } else {
    slot = free_[--free_count_];
  }
  PushBack(key);
  resident_[key] = slot;
  return slot;
}

void SlotCache::NoteLastUse(GlyphKey key) {
  TV_CHECK(key < resident_.size() && resident_.IsResident(key),
           "a printed character is in the slot queue");
  if (head_ == Ref(key)) return;
  Unlink(key);
  PushFront(key);
}

std::string SlotCache::CheckInvariants(const PageCodeList* page) const {
  if (static_cast<int>(queue_count_) + free_count_ != limit_) {
    return "queue count + free count != PageCodeLimit";
  }
  std::vector<uint8_t> in_queue(resident_.size(), 0);
  const std::vector<GlyphKey> queue = Queue();
  if (queue.size() != queue_count_) return "queue links disagree with its count";
  std::vector<uint8_t> slot_used(static_cast<size_t>(limit_), 0);
  auto claim = [&](FontSlot s) -> bool {
    const int index = IndexOf(s);
    if (index < 0) return false;
    uint8_t& used = slot_used[static_cast<size_t>(index)];
    if (used) return false;
    used = 1;
    return true;
  };
  uint32_t prev = kNone;
  for (const GlyphKey key : queue) {
    if (key >= resident_.size()) return "queue entry is no glyph of the font";
    if (links_[key].prev != prev) return "queue links disagree";
    prev = Ref(key);
    if (in_queue[key]++) return "key twice in the queue";
    if (!resident_.IsResident(key)) return "queued key is not resident";
    if (!claim(resident_[key])) return "slot held twice or out of range";
  }
  if (tail_ != prev) return "queue tail is not its last key";
  for (int i = 0; i < free_count_; ++i) {
    if (!claim(free_[i])) return "free slot also held, or out of range";
  }
  for (uint32_t i = 0; i < resident_.size(); ++i) {
    const GlyphKey key(i);
    if (resident_.IsResident(key) && !in_queue[key]) return "resident key not in the queue";
  }
  if (page != nullptr) {
    for (int p = 0; p < page->count; ++p) {
      if (!resident_.IsResident(page->KeyAt(p))) return "key of the page not resident";
    }
  }
  return "";
}

}  // namespace tv::tolvane

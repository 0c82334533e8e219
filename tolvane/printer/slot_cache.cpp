#include "tolvane/printer/slot_cache.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "tolvane/printer/font_file.h"
#include "tolvane/printer/future_uses.h"
#include "tolvane/printer/printer_output.h"

namespace tolvane {

int FindCode(std::span<const GbCode> table, int n, GbCode code) {
  const size_t count = std::min<size_t>(n < 0 ? 0 : static_cast<size_t>(n), table.size());
  const GbCode* entries = table.data();
  // Blocks of 16 entries are compared as two vectors of 8 at once; the
  // first block with a match is then searched entry by entry.
  using Vector = uint16_t __attribute__((vector_size(16)));
  constexpr size_t kBlock = 16;
  const Vector wanted = Vector{} + code;
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    Vector low, high;
    std::memcpy(&low, entries + i, sizeof low);
    std::memcpy(&high, entries + i + 8, sizeof high);
    const Vector hits = (low == wanted) | (high == wanted);
    uint64_t words[2];
    std::memcpy(words, &hits, sizeof words);
    if ((words[0] | words[1]) != 0) break;
  }
  for (; i < count; ++i) {
    if (entries[i] == code) return static_cast<int>(i) + 1;
  }
  return 0;
}

void SlotCache::Create(uint8_t hpsoft) {
  hpsoft_ = hpsoft;
  limit_ = hpsoft * 94;
  free_.entries.assign(limit_, FontSlot{});
  free_.count = 0;
  spinner.Reset();
  resident_.Clear();
  FillFreeSlots();
  CreateSlotQueue();
}

void SlotCache::CreateSlotQueue() {
  queue_.entries.assign(limit_, 0);
  queue_.count = 0;
}

void SlotCache::ResetSlotCache() {
  resident_.Clear();
  queue_.count = 0;
  FillFreeSlots();
}

void SlotCache::FillFreeSlots() {
  free_.count = 0;
  for (int f = hpsoft_; f >= 1; --f) {
    for (int n = 126; n >= 33; --n) {
      free_.entries[free_.count++] = FontSlot{static_cast<uint8_t>(f), static_cast<uint8_t>(n)};
    }
  }
}

FontSlot SlotCache::PopFreeSlot(Console& console) {
  if (free_.count == 0) console.FatalError("Empty font list");
  return free_.entries[--free_.count];
}

void SlotCache::QueueAppend(GbCode code) { queue_.entries[queue_.count++] = code; }

void SlotCache::QueueRemoveAndAppend(int i, GbCode code) {
  auto& q = queue_.entries;
  std::copy(q.begin() + i, q.begin() + queue_.count, q.begin() + i - 1);
  q[queue_.count - 1] = code;
}

void SlotCache::QueueMoveToFront(int i) {
  if (i <= 1) return;
  auto& q = queue_.entries;
  const GbCode moved = q[i - 1];
  std::copy_backward(q.begin(), q.begin() + i - 1, q.begin() + i);
  q[0] = moved;
}

int SlotCache::QueueFind(GbCode code) const { return FindCode(queue_.entries, queue_.count, code); }

void SlotCache::TouchResident(GbCode code) {
  const int i = QueueFind(code);
  if (i != 0) QueueRemoveAndAppend(i, code);
}

void SlotCache::BeginPage(const PageCodeList& list, uint64_t page_number) {
  page_number_ = page_number;
  candidates_ranked_ = false;
  if (++page_generation_ == 0) {
    std::fill(page_mark_.begin(), page_mark_.end(), 0);
    page_generation_ = 1;
  }
  for (int p = 0; p < list.count; ++p) page_mark_[GbIndex(list.codes[p])] = page_generation_;
  // The page evicts at most as many codes as it lacks.
  page_missing_ = 0;
  if (future_ != nullptr) {
    for (int p = 0; p < list.count; ++p)
      page_missing_ += resident_.IsResident(list.codes[p]) ? 0 : 1;
  }
}

void SlotCache::UseFarthestEviction(FutureUses* future) {
  future_ = future;
  candidates_ranked_ = false;
  candidates_.reserve(static_cast<size_t>(limit_));
}

// Farthest next use first; among equal ones, the nearest the front.
bool SlotCache::Farther(const Candidate& a, const Candidate& b) {
  return a.next_use != b.next_use ? a.next_use > b.next_use : a.position < b.position;
}

int SlotCache::FarthestVictim() {
  if (!candidates_ranked_) {
    candidates_.clear();
    for (int i = 1; i <= QueueCount(); ++i) {
      const GbCode entry = QueueEntry(i);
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
    const GbCode victim = candidates_[candidates_taken_++].code;
    // Evictions only remove ranked entries, so the victim is still queued.
    const int i = QueueFind(victim);
    if (i != 0 && !OnCurrentPage(victim)) return i;
  }
  return 0;
}

FontSlot SlotCache::EvictSlot(GbCode code, Console& console) {
  if (future_ != nullptr && future_->Covers(page_number_)) {
    const int i = FarthestVictim();
    if (i != 0) {
      const GbCode victim = QueueEntry(i);
      FontSlot slot = resident_[victim];
      resident_[victim].font_id = 0;
      QueueRemoveAndAppend(i, code);
      return slot;
    }
  }
  for (int i = 1; i <= queue_.count; ++i) {
    const GbCode victim = queue_.entries[i - 1];
    if (OnCurrentPage(victim)) continue;
    FontSlot slot = resident_[victim];
    resident_[victim].font_id = 0;
    QueueRemoveAndAppend(i, code);
    return slot;
  }
  console.FatalError("internal error: no font slot to reuse");
}

std::string SlotCache::CheckInvariants(const PageCodeList* page) const {
  if (queue_.count + free_.count != limit_) return "queue count + free count != PageCodeLimit";
  std::vector<uint8_t> in_queue(kGbTableSize, 0);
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
  for (int i = 0; i < queue_.count; ++i) {
    const GbCode code = queue_.entries[i];
    if (!IsTableGbCode(code)) return "queue entry is no table code";
    if (in_queue[GbIndex(code)]++) return "code twice in the queue";
    if (!resident_.IsResident(code)) return "queued code is not resident";
    if (!claim(resident_[code])) return "slot held twice or out of range";
  }
  for (int i = 0; i < free_.count; ++i) {
    if (!claim(free_.entries[i])) return "free slot also held, or out of range";
  }
  for (int r = 0xA1; r <= 0xF7; ++r) {
    for (int c = 0xA1; c <= 0xFE; ++c) {
      const GbCode code = MakeGbCode(static_cast<uint8_t>(r), static_cast<uint8_t>(c));
      if (resident_.IsResident(code) && !in_queue[GbIndex(code)]) {
        return "resident code not in the queue";
      }
    }
  }
  if (page != nullptr) {
    for (int p = 0; p < page->count; ++p) {
      if (!resident_.IsResident(page->codes[p])) return "code of the page not resident";
    }
  }
  return "";
}

namespace {

// The spinner character and the count right-aligned in 4 columns.
std::string SpinnerText(const tv::Spinner& spinner, int missing) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, missing).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  std::string text(1, spinner.Current());
  if (length < 4) text.append(4 - length, ' ');
  text.append(digits, length);
  return text;
}

}  // namespace

std::optional<FontSlot> SlotCache::MakeResident(GbCode code, Console& console) {
  if (resident_.IsResident(code)) {
    TouchResident(code);
    return std::nullopt;
  }
  FontSlot slot;
  if (FreeCount() == 0) {
    slot = EvictSlot(code, console);
  } else {
    slot = PopFreeSlot(console);
    QueueAppend(code);
  }
  resident_[code] = slot;
  return slot;
}

void DownloadPagePass(SlotCache& cache, PageCodeList& list, uint64_t page_number,
                      ConsolePosition status, Console& console, FontFile& font,
                      PrinterOutput& printer) {
  console.GotoXY(status);
  console.Write("pg#=" + std::to_string(page_number) + "  ");
  console.ClrEol();
  const ConsolePosition spinner_at = console.Where();
  // The glyphs still to download: the codes of the page the printer lacks.
  int missing = 0;
  for (int p = 0; p < list.count; ++p) {
    missing += cache.resident_map().IsResident(list.codes[p]) ? 0 : 1;
  }
  console.Write(SpinnerText(cache.spinner, missing));

  cache.BeginPage(list, page_number);
  for (int p = 0; p < list.count; ++p) {
    const GbCode code = list.codes[p];
    const std::optional<FontSlot> slot = cache.MakeResident(code, console);
    if (!slot) continue;
    font.DownloadGlyph(code, *slot, printer, console);
    if (missing > 0) --missing;
    console.GotoXY(spinner_at);
    cache.spinner.Advance();
    console.Write(SpinnerText(cache.spinner, missing));
  }
}

}  // namespace tolvane

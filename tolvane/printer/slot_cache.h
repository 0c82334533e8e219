// The soft-font slot cache: which GbCode each printer character slot holds
// (ResidentMap), the slots never yet used (FreeSlotStack) and the order in
// which resident codes give up their slots (SlotQueue, front first).
//
// Invariants, true whenever no operation is running:
// 1. a code is resident (font ID not 0) exactly when it stands in the
//    SlotQueue, and then it stands there once;
// 2. every slot is either on the FreeSlotStack or held by exactly one
//    resident code (queue count + stack count = PageCodeLimit);
// 3. a slot is reused only when the FreeSlotStack is empty;
// 4. from the start of a page's download pass to the end of its emission no
//    code of the page leaves the printer; after the pass all are resident.
//
// Positions in the queue and in code tables are 1-based, as FindCode
// returns them (0: not found).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/spinner.h"
#include "tolvane/driver/console.h"
#include "tolvane/printer/resident_map.h"
#include "tolvane/core/gb_code.h"
#include "tolvane/text/page_buffer.h"

namespace tolvane {

class FontFile;
class FutureUses;
class PrinterOutput;

// The position (1..n) of the first of the entries 1..n of `table` that
// equals `code`, or 0 when none does.
int FindCode(std::span<const GbCode> table, int n, GbCode code);

// The characters of the download status spinner, in turn.
inline constexpr std::string_view kSpinner = "|\\-/";

// The slots never yet used: entries 1..count, the top at count.
struct FreeSlotStack {
  std::vector<FontSlot> entries;
  int count = 0;
};

// The order in which resident codes give up their slots: entries 1..count,
// the front (reused first) at 1.
struct SlotQueue {
  std::vector<GbCode> entries;
  int count = 0;
};

class SlotCache {
 public:
  // Start-up: storage for HPSOFT x 94 slots; clears the ResidentMap, fills
  // the FreeSlotStack and makes the SlotQueue empty (CreateSlotQueue); the
  // spinner at 0.
  void Create(uint8_t hpsoft);
  void CreateSlotQueue();
  // "/z": clears the ResidentMap, empties the SlotQueue and fills the
  // FreeSlotStack again. Nothing is sent to the printer.
  void ResetSlotCache();

  const ResidentMap& resident_map() const { return resident_; }
  ResidentMap& resident_map() { return resident_; }
  const FreeSlotStack& free_slot_stack() const { return free_; }
  const SlotQueue& slot_queue() const { return queue_; }
  int PageCodeLimit() const { return limit_; }

  // FreeSlotStack: pushes every slot so that the pops give (1, 33),
  // (1, 34), ..., (1, 126), (2, 33), ..., (HPSOFT, 126).
  void FillFreeSlots();
  // The top slot; fatal "Empty font list" when the stack is empty.
  FontSlot PopFreeSlot(Console& console);
  int FreeCount() const { return free_.count; }

  // SlotQueue operations.
  void QueueAppend(GbCode code);
  // Entries i+1..count move one place to the front; the code goes last.
  void QueueRemoveAndAppend(int i, GbCode code);
  // Entry i goes to the front; entries 1..i-1 move one place back.
  void QueueMoveToFront(int i);
  int QueueCount() const { return queue_.count; }
  GbCode QueueEntry(int i) const { return queue_.entries[i - 1]; }
  // FindCode over the queue.
  int QueueFind(GbCode code) const;

  // A resident code becomes the most recently used: it moves to the back.
  void TouchResident(GbCode code);
  // Takes the slot of the entry nearest the front that is not a code of the
  // current page (marked by BeginPage); the victim is no longer resident and
  // `code` goes to the back of the queue. With no such entry the program
  // ends with a fatal error (the invariants are broken).
  FontSlot EvictSlot(GbCode code, Console& console);

  // One code of the page being downloaded (after BeginPage): a resident
  // code is touched; any other takes a free slot, or evicts, and its slot is
  // recorded in the ResidentMap. Returns the new slot, or nothing when the
  // code was resident already.
  std::optional<FontSlot> MakeResident(GbCode code, Console& console);

  // Marks the codes of the page about to be downloaded, for EvictSlot.
  // `page_number` is the page's number, for the farthest-next-use order.
  void BeginPage(const PageCodeList& list, uint64_t page_number = 0);

  // EVICTION=FARTHEST: from now on EvictSlot takes, of the entries that are
  // not codes of the current page, the one whose next use (by `future`, the
  // record of the file's pre-scan) lies farthest ahead; of several that the
  // rest of the file never uses, the one nearest the front. While `future`
  // has no usable record of the file, the queue order decides as without
  // it; nullptr goes back to the queue order. `future` outlives the cache.
  void UseFarthestEviction(FutureUses* future);
  bool OnCurrentPage(GbCode code) const { return page_mark_[GbIndex(code)] == page_generation_; }

  tv::Spinner spinner{kSpinner};  // carries over from page to page and job to job

  // Checks invariants 1 and 2 (and, given the page's list, that each of its
  // codes is resident). Returns an empty string when they hold, else what
  // is wrong.
  std::string CheckInvariants(const PageCodeList* page = nullptr) const;

 private:
  int hpsoft_ = 0;
  int limit_ = 0;
  ResidentMap resident_;
  FreeSlotStack free_;
  SlotQueue queue_;
  std::vector<uint32_t> page_mark_ = std::vector<uint32_t>(kGbTableSize, 0);
  uint32_t page_generation_ = 0;

  // The farthest-next-use order. The victims of one page are entries that
  // stood in the queue, not on the page, at its first eviction: the page's
  // evictions only remove them, and their next uses do not change within
  // the page. So they are ranked once, at the first eviction of the page,
  // and taken in turn (only as many put in order as the page lacks codes).
  int FarthestVictim();
  struct Candidate {
    uint64_t next_use;
    int position;  // in the queue when ranked
    GbCode code;
  };
  FutureUses* future_ = nullptr;
  uint64_t page_number_ = 0;
  static bool Farther(const Candidate& a, const Candidate& b);
  std::vector<Candidate> candidates_;  // room for PageCodeLimit entries
  size_t candidates_sorted_ = 0;       // candidates_[0..sorted) are in order
  size_t candidates_taken_ = 0;
  int page_missing_ = 0;
  bool candidates_ranked_ = false;
};

// The download pass for one page: makes every code of the page's list
// resident, downloading the glyphs the printer does not hold, and shows
// "pg#=" with the page number, then the spinner and the number of glyphs
// still to download, at the job status position.
void DownloadPagePass(SlotCache& cache, PageCodeList& list, uint64_t page_number,
                      ConsolePosition status, Console& console, FontFile& font,
                      PrinterOutput& printer);

}  // namespace tolvane

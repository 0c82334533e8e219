// The soft-font slot cache: which glyph (its GlyphKey, "key" below) each
// printer character slot holds
// (ResidentMap), the slots never yet used (the free stack) and the order in
// which resident keys give up their slots (the queue, front first: a list
// linked through a table indexed by key, so that finding, moving and
// removing a key each take constant time). The
// cache holds its whole policy: which free slot a key takes, which
// resident key gives up its slot, and how a use or a last use moves a key
// in the queue. Its operations keep these invariants:
//  - a key is resident (font ID not 0) exactly when it stands in the
//    queue, and then it stands there once;
//  - every slot is either free or held by exactly one resident key
//    (queue count + free count = PageCodeLimit);
//  - a slot is reused only when no slot is free;
//  - from BeginPage to the next BeginPage no key of that page leaves the
//    printer.
// Breaking one is a fault of the program, caught by an assertion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/check.h"
#include "common/zeroed_array.h"
#include "tolvane/core/glyph_key.h"
#include "tolvane/printer/resident_map.h"
#include "tolvane/text/page_buffer.h"

namespace tv::tolvane {

class FutureUses;

// How the HPSOFT x 94 slots lie in the printer's soft fonts: 94 to a font
// (codes 33..126, fonts 1..HPSOFT), or 188 to a font (codes 33..126, then
// 161..254) in half as many fonts, which the shifted form of the lines
// prints with fewer font changes. Either way the slots are taken and given
// up in the same order.
enum class SlotLayout : uint8_t { kFontsOf94, kFontsOf188 };

class SlotCache {
 public:
  // Storage for HPSOFT x 94 slots and for the keys of a font of `glyphs`
  // glyphs; nothing resident, every slot free.
  void Create(uint8_t hpsoft, size_t glyphs = kGbTableSize,
              SlotLayout layout = SlotLayout::kFontsOf94);
  // The soft fonts the slots lie in: IDs 1..FontCount().
  static int FontCount(uint8_t hpsoft, SlotLayout layout) {
    return layout == SlotLayout::kFontsOf188 ? (hpsoft + 1) / 2 : hpsoft;
  }
  // "/z": nothing resident, every slot free again. Nothing is sent.
  void Reset();

  // EVICTION=FARTHEST: from now on the victim is, of the resident keys not
  // on the current page, the one whose next use (by `future`, the record of
  // the file's pre-scan) lies farthest ahead; of several that the rest of
  // the file never uses, the one nearest the front. While `future` has no
  // usable record of the file the queue order decides; nullptr goes back to
  // the queue order. `future` outlives the cache.
  void UseFarthestEviction(FutureUses* future);

  // The page about to be downloaded (`page_number` for the farthest-next-
  // use order): its keys keep their slots until the next BeginPage.
  // Returns how many of them are not resident.
  int BeginPage(const PageCodeList& list, uint64_t page_number = 0);
  // One key of the current page: a resident key becomes the most recently
  // used (it goes to the back of the queue); any other takes the next free
  // slot, or else the slot of the victim, and goes to the back. Returns the
  // slot the glyph must be downloaded into, or nothing when it is resident.
  std::optional<FontSlot> MakeResident(GlyphKey key) {
    TV_CHECK(OnCurrentPage(key), "a key made resident is on the current page");
    if (!resident_.IsResident(key)) return TakeSlot(key);
    Unlink(key);
    PushBack(key);
    return std::nullopt;
  }
  // The last use of `key` in the document has been printed: it goes to the
  // front of the queue, the first to give up its slot.
  void NoteLastUse(GlyphKey key);

  const ResidentMap& resident_map() const { return resident_; }
  SlotLayout layout() const {
    return slots_per_font_ == 188 ? SlotLayout::kFontsOf188 : SlotLayout::kFontsOf94;
  }
  int PageCodeLimit() const { return limit_; }
  int FreeCount() const { return free_count_; }
  // The resident keys from the front of the queue to its back.
  std::vector<GlyphKey> Queue() const;
  bool OnCurrentPage(GlyphKey key) const { return page_mark_[key] == page_generation_; }

  // Checks the invariants (and, given the page's list, that each of its
  // keys is resident). Empty when they hold, else what is wrong.
  std::string CheckInvariants(const PageCodeList* page = nullptr) const;

 private:
  // A key's neighbours in the queue, as key + 1 (0: none). Meaningful only
  // while the key is resident.
  struct Link {
    uint32_t prev;
    uint32_t next;
  };
  static constexpr uint32_t kNone = 0;
  static uint32_t Ref(GlyphKey key) { return key + 1; }
  static GlyphKey KeyOf(uint32_t ref) { return GlyphKey(ref - 1); }

  // No key queued, every slot free (the resident map is left as it is).
  void EmptyQueue();
  void FillFreeSlots();
  // MakeResident for a key not resident.
  FontSlot TakeSlot(GlyphKey key);
  void PushBack(GlyphKey key) {
    links_[key] = Link{tail_, kNone};
    if (tail_ == kNone) {
      head_ = Ref(key);
    } else {
      links_[KeyOf(tail_)].next = Ref(key);
    }
    tail_ = Ref(key);
    ++queue_count_;
  }
  void PushFront(GlyphKey key);
  void Unlink(GlyphKey key) {
    const Link link = links_[key];
    if (link.prev == kNone) {
      head_ = link.next;
    } else {
      links_[KeyOf(link.prev)].next = link.next;
    }
    if (link.next == kNone) {
      tail_ = link.prev;
    } else {
      links_[KeyOf(link.next)].prev = link.prev;
    }
    if (scan_ == Ref(key)) scan_ = link.next;
    --queue_count_;
  }
  // The victim: of the keys not on the current page, by the farthest-
  // next-use order when it is in use, else the first in the queue.
  GlyphKey Victim();
  std::optional<GlyphKey> FarthestVictim();

  // Slot `index` (0..limit_-1) as a font and code, and back (-1: none).
  FontSlot SlotAt(int index) const;
  int IndexOf(FontSlot slot) const;

  int hpsoft_ = 0;
  int limit_ = 0;
  int slots_per_font_ = 94;
  ResidentMap resident_;
  // The free slots; the top (taken next) at free_count_ - 1.
  std::vector<FontSlot> free_;
  int free_count_ = 0;
  tv::ZeroedArray<Link> links_;  // the tables keyed by glyph are made by Create
  uint32_t head_ = kNone;
  uint32_t tail_ = kNone;
  size_t queue_count_ = 0;
  // Where the search for the first key not on the page goes on: every
  // key in front of it is on the current page (scan_valid_ false: search
  // from the front). So each key is passed over at most once per stand
  // in the queue within a page, not once per eviction.
  uint32_t scan_ = kNone;
  bool scan_valid_ = false;
  tv::ZeroedArray<uint32_t> page_mark_;
  uint32_t page_generation_ = 0;

  // The farthest-next-use order. The victims of one page are entries that
  // stood in the queue, not on the page, at its first eviction: the page's
  // evictions only remove them, and their next uses do not change within
  // the page. So they are ranked once, at the first eviction of the page,
  // and taken in turn (only as many put in order as the page lacks keys).
  struct Candidate {
    uint64_t next_use;
    uint32_t position;  // in the queue when ranked
    GlyphKey key;
  };
  static bool Farther(const Candidate& a, const Candidate& b);
  FutureUses* future_ = nullptr;
  uint64_t page_number_ = 0;
  std::vector<Candidate> candidates_;  // room for PageCodeLimit entries
  size_t candidates_sorted_ = 0;       // candidates_[0..sorted) are in order
  size_t candidates_taken_ = 0;
  int page_missing_ = 0;
  bool candidates_ranked_ = false;
};

}  // namespace tv::tolvane

// PageGlyphs: what page emission reads for each character of a page of
// GbCodes, in one entry per code: the slot that holds its glyph and how
// many of the document's uses are left, found straight from the code's two
// bytes in the page's lines. Load fills the entries of the page's listed
// codes from the ResidentMap and the PendingUses, checking once per code
// what the emission of each character then relies on; Unload gives the
// uses counted down back to the PendingUses and empties the entries, so
// that a code the page did not list reads as not in the printer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/check.h"
#include "common/zeroed_array.h"
#include "tolvane/printer/resident_map.h"
#include "tolvane/text/page_buffer.h"

namespace tv::tolvane {

class PageGlyphs {
 public:
  struct Entry {
    uint8_t font_id;  // 0: not a code of the page in the printer
    uint8_t char_code;
    // The document's uses left, at most kMostUses: a page prints a code
    // fewer times than that, so a count held at kMostUses never reaches 0
    // within the page.
    uint16_t uses_left;
  };
  static constexpr uint16_t kMostUses = 0xFFFF;

  // Where the entry of a character whose first byte is 0xA1 or above
  // stands; its second byte must be one of a GB2312 code.
  static size_t IndexOf(uint8_t first, uint8_t second) {
    const unsigned cell = second - 0xA1u;
    TV_CHECK(cell < kCells, "a line holds whole codes");
    return (first - 0xA1u) * kCells + cell;
  }
  // The entries, for a loop that holds them in a local (the bytes it
  // writes could otherwise be taken to change where they are).
  Entry* entries() { return entries_.data(); }

  // The page's codes (a page of GbCodes) become readable. Each must be in
  // the printer.
  void Load(const PageCodeList& list, const ResidentMap& resident, const PendingUses& pending);
  // The uses counted down in the entries go back to `pending`; the
  // entries are emptied.
  void Unload(const PageCodeList& list, PendingUses& pending);

 private:
  // Rows of first bytes 0xA1..0xFF, of the 94 second bytes 0xA1..0xFE: a
  // code of GB2312 stands at its GbIndex.
  static constexpr unsigned kCells = 94;
  static_assert(kCells == kGbCells && 0xA1 + kGbRows <= 0x100);
  tv::ZeroedArray<Entry> entries_ = tv::ZeroedArray<Entry>((0x100 - 0xA1) * kCells);
};

}  // namespace tv::tolvane

// What the text layer reads a document by: its encoding, whether the font
// lacks GB rows 10..15, and which of its pages are printed. Made from the
// settings by the driver (or by any other front end of the pipeline).
#pragma once

#include <cstdint>

#include "tolvane/core/settings.h"

namespace tv::tolvane {

struct ReaderOptions {
  // kAuto: each file is told by its bytes before it is read (the pre-scan).
  TextEncoding encoding = TextEncoding::kGbHz;
  // The font file has no glyphs for GB rows 10..15 (HZSKIP).
  bool hz_skip = false;
  // Lines broken by the rules of Chinese text (LINEBREAK=RULES), and the
  // bytes a closing mark may hang past a full line (HangRoomOf).
  bool line_break = false;
  uint8_t hang_room = 0;
};

// The bytes of 1/12 inch that a line may run past LINEWIDTH and still be on
// the printer's page (the sheet less a quarter inch each side), at most
// two full-width marks.
inline constexpr int kMostHangRoom = 4;
inline uint8_t HangRoomOf(const PrintSettings& s) {
  const PaperSheet& sheet = SheetOrLetter(s.PAPERSIZE);
  const int across =
      s.ORIENTATION == Orientation::kLandscape ? sheet.height_dots : sheet.width_dots;
  const int room = (across - 2 * 75 - s.LEFTMARGIN * 30 - s.LINEWIDTH * 25) / 25;
  return static_cast<uint8_t>(room < 0 ? 0 : room > kMostHangRoom ? kMostHangRoom : room);
}

// The page numbers of a document and the range of them that is printed
// (FirstPageNumber, PrintFrom, PrintTo). Counted in 64 bits, so the number
// after 0xFFFFFFFF is past every `to` and a page loop ends instead of
// wrapping.
struct PageRange {
  uint64_t first_number = 1;
  uint64_t from = 1;
  uint64_t to = kNoLastPage;

  bool Contains(uint64_t page) const { return from <= page && page <= to; }
};

inline ReaderOptions ReaderOptionsOf(const PrintSettings& s) {
  ReaderOptions options{s.BIG5 ? TextEncoding::kBig5 : s.ENCODING, s.HZSKIP};
  options.line_break = s.LINEBREAK == LineBreak::kRules;
  options.hang_room = HangRoomOf(s);
  return options;
}

inline PageRange PageRangeOf(const PrintSettings& s) {
  return {s.FirstPageNumber, s.PrintFrom, s.PrintTo};
}

}  // namespace tv::tolvane

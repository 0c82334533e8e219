// The lines of a page in the shifted form (EVICTION=FARTHEST; its set-up
// is in printer_setup.h). The primary and the secondary font each hold a
// soft font or the ASCII font, and a shift (SO, SI: one byte) goes from one
// to the other, so text that turns between two fonts costs a byte a turn,
// not a selection. Which font each selection puts where is chosen over the
// whole page, for the fewest bytes. A space prints in whatever font is
// printing (each soft font has a blank of the ASCII font's width), a run of
// spaces that a move is shorter than is a move, spaces at a line's end are
// left out (but in a line the printer wraps), and a line ends with a line
// feed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tolvane/printer/resident_map.h"
#include "tolvane/printer/slot_cache.h"
#include "tolvane/text/page_buffer.h"

namespace tv::tolvane {

// A font the printer has in place: kShiftedAsciiFontId, a soft font's ID,
// or kUnknownFont.
inline constexpr int kUnknownFont = -1;

struct ShiftedLinesInput {
  const PageBuffer& page;
  PageCodeList::LineKeys keys_of;
  const FontSlot* slots;  // by glyph key; every character printed is resident
  size_t glyphs;
  uint32_t* pending;  // counted down; a last use goes to the cache
  SlotCache& cache;
  unsigned space_decipoints;  // the ASCII font's space; 0: runs of spaces are never moves
  // The columns a line may take before the printer wraps it. A longer line
  // keeps its spaces as they are: the printer wraps at them too, and a move
  // or spaces left out would put what follows elsewhere.
  size_t columns_before_wrap;
  // Not empty while the ASCII font's ID still names the font of a macro
  // defined before ("/g"): the bytes that give it the new one. The text
  // before the first run that is not ASCII printed in the primary font as
  // it stands goes out first, as a new typeface shows only from the next
  // selection of the ASCII font on.
  std::string_view ascii_font_anew;
};

// Writes the page's lines from the start of `out` (made larger when it
// must be; it keeps its size) and returns their size, counting down the
// pending uses of the characters printed as the default form does, in the
// same order. `primary` is the primary font before (the secondary one is
// taken as unknown, and the printer as shifted in) and after the lines,
// which end shifted in.
// `gave_ascii_font_anew`: whether the lines sent in.ascii_font_anew.
size_t WriteShiftedLines(const ShiftedLinesInput& in, std::string& out, int& primary,
                         bool& gave_ascii_font_anew);

}  // namespace tv::tolvane

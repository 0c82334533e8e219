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
  // Lines broken by the rules of Chinese text (LINEBREAK=RULES).
  bool line_break = false;
};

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
  return options;
}

inline PageRange PageRangeOf(const PrintSettings& s) {
  return {s.FirstPageNumber, s.PrintFrom, s.PrintTo};
}

}  // namespace tv::tolvane

// What the text layer reads a document by: its encoding, whether the font
// lacks GB rows 10..15, and which of its pages are printed. Made from the
// settings by the driver (or by any other front end of the pipeline).
#pragma once

#include <cstdint>

#include "tolvane/core/settings.h"

namespace tv::tolvane {

// The encodings that the page readers read; one reader each.
enum class TextEncoding : uint8_t {
  kGbHz,
  kBig5,
  kUtf8,
  kGb18030,
  kUtf16,
  kUtf16Le,
  kUtf16Be,
  kShiftJis,
  kEucJp,
  kEucKr
};

struct ReaderOptions {
  TextEncoding encoding = TextEncoding::kGbHz;
  // The font file has no glyphs for GB rows 10..15 (HZSKIP).
  bool hz_skip = false;
  // Each file is looked at first: a UTF-8 one is read as UTF-8, any other
  // with `encoding` (ENCODING=AUTO).
  bool detect_utf8 = false;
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
  if (s.BIG5) return {TextEncoding::kBig5, s.HZSKIP};
  switch (s.ENCODING) {
    case Encoding::kUtf8:
      return {TextEncoding::kUtf8, s.HZSKIP};
    case Encoding::kGb18030:
      return {TextEncoding::kGb18030, s.HZSKIP};
    case Encoding::kGbHz:
      return {TextEncoding::kGbHz, s.HZSKIP};
    case Encoding::kUtf16:
      return {TextEncoding::kUtf16, s.HZSKIP};
    case Encoding::kUtf16Le:
      return {TextEncoding::kUtf16Le, s.HZSKIP};
    case Encoding::kUtf16Be:
      return {TextEncoding::kUtf16Be, s.HZSKIP};
    case Encoding::kShiftJis:
      return {TextEncoding::kShiftJis, s.HZSKIP};
    case Encoding::kEucJp:
      return {TextEncoding::kEucJp, s.HZSKIP};
    case Encoding::kEucKr:
      return {TextEncoding::kEucKr, s.HZSKIP};
    case Encoding::kAuto:
      break;
  }
  return {TextEncoding::kGbHz, s.HZSKIP, true};
}

inline PageRange PageRangeOf(const PrintSettings& s) {
  return {s.FirstPageNumber, s.PrintFrom, s.PrintTo};
}

}  // namespace tv::tolvane

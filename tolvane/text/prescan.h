// The document pre-scan: before a file is printed it is read once, page by
// page, with the page reader that the print pass will use. The pre-scan
// counts in PendingUses, per glyph key, every use of every glyph on the
// pages in the print range, and then the input goes back to its first byte
// with HzMode off. With ENCODING=AUTO the pre-scan is also where the
// file's encoding is told (ScanPendingUsesTellingUtf8).
#pragma once

#include <cstdint>

#include "common/expected.h"
#include "tolvane/core/reader_options.h"
#include "tolvane/text/encoding_evidence.h"
#include "tolvane/text/page_buffer.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane {

// Told of the pages the pre-scan reads: Begin before the first, Page for
// every page in the print range (with the PageCodeList the reader built for
// it), End after the last.
class PreScanObserver {
 public:
  virtual ~PreScanObserver() = default;
  virtual void Begin() = 0;
  virtual void Page(uint64_t page_number, const PageCodeList& list) = 0;
  virtual void End() = 0;
};

// The page loop that the pre-scan and the print pass share: after a page
// is read and the page number advanced to `next_page`, true when no further
// page is read (also after a read error: the input then is at its end).
inline bool PageLoopEnds(InputFile& input, const PageRange& range, uint64_t next_page) {
  return input.AtEnd() || next_page > range.to;
}

// The counting pass: clears `uses` and HzMode, reads the pages up to the
// last one in range and adds every occurrence on the pages in range to
// `uses`. Returns the number of pages in range, or the input's read error.
// The input is left where the pass stopped (see RestartReading).
tv::Expected<uint64_t> ScanPendingUses(PageReadState& state, PageReader reader,
                                       const PageRange& range, PendingUses& uses,
                                       PreScanObserver* observer = nullptr);

// ENCODING=AUTO: the counting pass of a file whose encoding is told
// (encoding_detect.h) before it: with the UTF-8 or UTF-16 reader, or with
// `other` (the GB2312/HZ reader). When the first buffer settles the
// verdict the file is read once; else it is looked through first. A file
// told as UTF-8 by its first buffer whose pass then meets invalid
// sequences is told again from all of it, and scanned again when that
// verdict differs. The input must be at its first byte; it is left where
// the last pass stopped (see RestartReading).
struct TellingScan {
  uint64_t pages = 0;           // in range, as ScanPendingUses counts them
  bool utf8 = false;            // read as UTF-8
  AutoVerdict verdict;          // what was chosen, and whether it is in doubt
  PageReader reader = nullptr;  // the reader of the pass: the print pass reads with it
};
tv::Expected<TellingScan> ScanPendingUsesTellingUtf8(PageReadState& state, PageReader other,
                                                     const PageRange& range, PendingUses& uses,
                                                     PreScanObserver* observer = nullptr);

// After the counting pass: HzMode off and the input at its first byte.
tv::Status RestartReading(PageReadState& state);

// The whole pre-scan: ScanPendingUses, then RestartReading.
tv::Expected<uint64_t> CountPendingUses(PageReadState& state, PageReader reader,
                                        const PageRange& range, PendingUses& uses,
                                        PreScanObserver* observer = nullptr);

}  // namespace tv::tolvane

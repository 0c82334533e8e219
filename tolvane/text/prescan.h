// The document pre-scan: before a file is printed it is read once, page by
// page, with the page reader that the print pass will use. The pre-scan
// counts in PendingUses every occurrence of every GbCode on the pages in
// the print range, shows the number of those pages, and leaves the input
// at its first byte with HzMode off.
#pragma once

#include <cstdint>
#include <string>

#include "tolvane/driver/settings.h"
#include "tolvane/text/page_buffer.h"
#include "tolvane/text/page_reader.h"

namespace tolvane {

class Console;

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

// The page loop that the pre-scan and the print pass share. Page numbers
// are counted in 64 bits, so the number after 0xFFFFFFFF is past every
// PrintTo and the loop ends instead of wrapping.
inline bool InPrintRange(const PrintSettings& settings, uint64_t page) {
  return settings.PrintFrom <= page && page <= settings.PrintTo;
}
// After a page is read and the page number advanced to `next_page`: true
// when no further page is read.
inline bool PageLoopEnds(InputFile& input, const PrintSettings& settings, uint64_t next_page) {
  return input.AtEnd() || next_page > settings.PrintTo;
}

// The counting part of the pre-scan: clears `uses` and HzMode, reads the
// pages up to the last one in range, adds every occurrence on the pages in
// range to `uses`, turns HzMode off and rewinds the input. Returns the
// number of pages in range. `observer`, when given, is told of the pages.
uint64_t CountPendingUses(PageReadState& state, PageReader reader, const PrintSettings& settings,
                          PendingUses& uses, PreScanObserver* observer = nullptr);

// The text that follows the file name on the job line: " (N pages) - ".
std::string PageCountText(uint64_t pages);

// The whole pre-scan: CountPendingUses, with the page count written at the
// console's cursor before the input is rewound.
void PreScanFile(PageReadState& state, PageReader reader, const PrintSettings& settings,
                 PendingUses& uses, Console& console, PreScanObserver* observer = nullptr);

}  // namespace tolvane

#include "tolvane/text/prescan.h"

#include <string>

#include "tolvane/driver/console.h"

namespace tolvane {
namespace {

// Adds every GbCode of the page's lines to `uses`. In a line every byte
// above 0xA0 is the row byte of a code whose cell byte follows it.
void CountPage(const PageBuffer& page, PendingUses& uses) {
  for (int n = 1; n <= page.PageSize(); ++n) {
    const auto line = page.Line(n);
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] <= 0xA0) continue;
      if (i + 1 == line.size()) break;
      const GbCode code = MakeGbCode(line[i], line[i + 1]);
      if (IsTableGbCode(code)) ++uses[GbIndex(code)];
      ++i;
    }
  }
}

// Reads and counts the pages; leaves the input where the loop stopped.
uint64_t ScanPages(PageReadState& state, PageReader reader, const PrintSettings& settings,
                   PendingUses& uses, PreScanObserver* observer) {
  uses.fill(0);
  if (observer != nullptr) observer->Begin();
  state.HzMode = false;
  uint64_t printed = 0;
  uint64_t page = settings.FirstPageNumber;
  do {
    reader(state);
    if (InPrintRange(settings, page)) {
      ++printed;
      CountPage(*state.page, uses);
      if (observer != nullptr) observer->Page(page, *state.list);
    }
    ++page;
  } while (!PageLoopEnds(*state.input, settings, page));
  if (observer != nullptr) observer->End();
  return printed;
}

void Finish(PageReadState& state) {
  state.HzMode = false;
  state.input->Rewind();
}

}  // namespace

uint64_t CountPendingUses(PageReadState& state, PageReader reader, const PrintSettings& settings,
                          PendingUses& uses, PreScanObserver* observer) {
  const uint64_t printed = ScanPages(state, reader, settings, uses, observer);
  Finish(state);
  return printed;
}

std::string PageCountText(uint64_t pages) { return " (" + std::to_string(pages) + " pages) - "; }

void PreScanFile(PageReadState& state, PageReader reader, const PrintSettings& settings,
                 PendingUses& uses, Console& console, PreScanObserver* observer) {
  const uint64_t printed = ScanPages(state, reader, settings, uses, observer);
  console.Write(PageCountText(printed));
  Finish(state);
}

}  // namespace tolvane

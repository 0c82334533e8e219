#include "tolvane/text/prescan.h"

namespace tolvane {
namespace {

// Adds every glyph of the page's lines to `uses`. In a line every byte
// above 0xA0 is the row byte of a code whose cell byte follows it.
void CountPage(const PageBuffer& page, const PageCodeList& list, PendingUses& uses) {
  for (int n = 1; n <= page.PageSize(); ++n) {
    const auto line = page.Line(n);
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] <= 0xA0) continue;
      if (i + 1 == line.size()) break;
      const GbCode code = MakeGbCode(line[i], line[i + 1]);
      if (IsTableGbCode(code)) {
        const GlyphKey key = list.KeyOf(code);
        if (key < uses.size()) ++uses[key];
      }
      ++i;
    }
  }
}

}  // namespace

tv::Expected<uint64_t> ScanPendingUses(PageReadState& state, PageReader reader,
                                       const PageRange& range, PendingUses& uses,
                                       PreScanObserver* observer) {
  uses.fill(0);
  if (observer != nullptr) observer->Begin();
  state.HzMode = false;
  state.not_in_font = 0;
  uint64_t printed = 0;
  uint64_t page = range.first_number;
  do {
    reader(state);
    if (state.input->failure()) return *state.input->failure();
    if (range.Contains(page)) {
      ++printed;
      CountPage(*state.page, *state.list, uses);
      state.not_in_font += state.list->not_in_font;
      if (observer != nullptr) observer->Page(page, *state.list);
    }
    ++page;
  } while (!PageLoopEnds(*state.input, range, page));
  if (state.input->failure()) return *state.input->failure();
  if (observer != nullptr) observer->End();
  return printed;
}

tv::Status RestartReading(PageReadState& state) {
  state.HzMode = false;
  return state.input->Rewind();
}

tv::Expected<uint64_t> CountPendingUses(PageReadState& state, PageReader reader,
                                        const PageRange& range, PendingUses& uses,
                                        PreScanObserver* observer) {
  tv::Expected<uint64_t> printed = ScanPendingUses(state, reader, range, uses, observer);
  if (!printed) return printed;
  if (tv::Status restarted = RestartReading(state); !restarted) return restarted.failure();
  return printed;
}

}  // namespace tolvane

#include "tolvane/text/prescan.h"

#include "tolvane/text/encoding_detect.h"

namespace tolvane {
namespace {

// Adds every glyph of the page's lines to `uses`. In a line every byte
// above 0xA0 is the row byte of a code whose cell byte follows it. A page
// of PageRefs (a Unicode font file) has its counts from the reader, per
// listed glyph.
void CountPage(const PageBuffer& page, const PageCodeList& list, const UnicodeReadState& u,
               PendingUses& uses) {
  if (list.glyph_refs) {
    for (int i = 0; i < list.count; ++i) {
      const GlyphKey key = list.KeyAt(i);
      if (key < uses.size()) uses[key] += u.ref_of[key].uses;
    }
    return;
  }
  for (int n = 1; n <= page.PageSize(); ++n) {
    const auto line = page.Line(n);
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] <= 0xA0) continue;
      if (i + 1 == line.size()) break;
      const GbCode code = MakeGbCode(line[i], line[i + 1]);
      if (IsTableGbCode(code)) {
        const GlyphKey key = GbGlyphKey(code);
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
      CountPage(*state.page, *state.list, state.unicode, uses);
      state.not_in_font += state.list->not_in_font;
      if (observer != nullptr) observer->Page(page, *state.list);
    }
    ++page;
  } while (!PageLoopEnds(*state.input, range, page));
  if (state.input->failure()) return *state.input->failure();
  if (observer != nullptr) observer->End();
  return printed;
}

tv::Expected<TellingScan> ScanPendingUsesTellingUtf8(PageReadState& state, PageReader other,
                                                     const PageRange& range, PendingUses& uses,
                                                     PreScanObserver* observer) {
  InputFile& input = *state.input;
  auto scan = [&](bool utf8) -> tv::Expected<TellingScan> {
    const PageReader reader = utf8 ? ReadUtf8Page : other;
    const tv::Expected<uint64_t> pages = ScanPendingUses(state, reader, range, uses, observer);
    if (!pages) return pages.failure();
    return TellingScan{*pages, utf8, reader};
  };
  const tv::Expected<Utf8Start> start = PeekUtf8Start(input);
  if (!start) return start.failure();
  switch (*start) {
    case Utf8Start::kNotUtf8:
      return scan(false);
    case Utf8Start::kByteOrderMark:
      return scan(true);
    case Utf8Start::kAsciiOnly: {
      const tv::Expected<bool> utf8 = IsUtf8Text(input);
      if (!utf8) return utf8.failure();
      return scan(*utf8);
    }
    case Utf8Start::kMultiByte:
      break;
  }
  state.unicode.invalid_sequences = 0;
  tv::Expected<TellingScan> as_utf8 = scan(true);
  if (!as_utf8) return as_utf8;
  bool valid = state.unicode.invalid_sequences == 0;
  if (valid && !input.AtEnd()) {  // the print range ended before the file
    const tv::Expected<bool> rest = RestIsValidUtf8(input);
    if (!rest) return rest.failure();
    valid = *rest;
  }
  if (valid) return as_utf8;
  if (tv::Status restarted = RestartReading(state); !restarted) return restarted.failure();
  return scan(false);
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

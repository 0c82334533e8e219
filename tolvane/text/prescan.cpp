/*
 * Counts glyph uses over a document's pages ahead of printing and, where the encoding is still to
 * be told, picks the page reader too. Each page goes through the reader into the shared
 * PageReadState, and its counts are then added to the caller's totals. The telling variant wraps
 * that same pass and may run it twice, so state left by one pass must be reset before the next.
 */
#include "tolvane/text/prescan.h"

#include "tolvane/text/encoding_detect.h"

namespace tv::tolvane {
namespace {

// Adds the page's uses of each glyph it lists to `uses`: the reader counted
// them, per listed GbCode or, for a page of PageRefs (a Unicode font file),
// per glyph key.
void CountPage(const PageReadState& state, PendingUses& uses) {
  const PageCodeList& list = *state.list;
  if (list.glyph_refs) {
    for (int i = 0; i < list.count; ++i) {
      const GlyphKey key = list.KeyAt(i);
      // The reader has already totalled the page's uses under this key, so one addition per listed
      // key is enough. A key beyond the table is skipped, not counted.
      if (key < uses.size()) uses[key] += state.unicode.ref_of[key].uses;
    }
    return;
  }
  for (int i = 0; i < list.count; ++i) {
    const GbCode code = list.gb_codes[i];
    const GlyphKey key = GbGlyphKey(code);
    if (key < uses.size()) uses[key] += list.UsesOf(code);
  }
}

}  // namespace

tv::Expected<uint64_t> ScanPendingUses(PageReadState& state, PageReader reader,
                                       const PageRange& range, PendingUses& uses,
                                       PreScanObserver* observer) {
  // Totals start from zero on each pass, so a second scan replaces the first one's counts. After a
  // failure they hold only the pages read before it.
  uses.fill(0);
  if (observer != nullptr) observer->Begin();
  state.HzMode = false;
  state.not_in_font = 0;
  uint64_t printed = 0;
  uint64_t page = range.first_number;
  // At least one page is read, even from an empty input. With first_number 1 and range.to 3, page
  // becomes 4 after the third read and the loop ends, leaving later pages unread.
  do {
    if (tv::Status read = ReadPage(reader, state); !read) return read.failure();
    if (range.Contains(page)) {
      ++printed;
      CountPage(state, uses);
      state.not_in_font += state.list->not_in_font;
      if (observer != nullptr) observer->Page(page, *state.list);
    }
    ++page;
  } while (!PageLoopEnds(*state.input, range, page));
  if (state.input->failure()) return *state.input->failure();
  // Reached only on success: an observer can see Begin without End.
  if (observer != nullptr) observer->End();
  return printed;
}

tv::Expected<TellingScan> ScanPendingUsesTellingUtf8(PageReadState& state, PageReader other,
                                                     const PageRange& range, PendingUses& uses,
                                                     PreScanObserver* observer) {
  InputFile& input = *state.input;
  auto scan = [&](AutoVerdict verdict) -> tv::Expected<TellingScan> {
    PageReader reader = other;
    switch (verdict.encoding) {
      case AutoEncoding::kUtf8:
        reader = ReadUtf8Page;
        break;
      case AutoEncoding::kUtf16Le:
        reader = ReadUtf16LePage;
        break;
      case AutoEncoding::kUtf16Be:
        reader = ReadUtf16BePage;
        break;
      case AutoEncoding::kGbHz:
        break;
    }
    // The readers add to this count page after page and ScanPendingUses does not clear it, while
    // the retry test below needs this pass's count alone.
    state.unicode.invalid_sequences = 0;
    const tv::Expected<uint64_t> pages = ScanPendingUses(state, reader, range, uses, observer);
    if (!pages) return pages.failure();
    return TellingScan{*pages, verdict.encoding == AutoEncoding::kUtf8, verdict, reader};
  };
  const tv::Expected<StartVerdict> start = LookAtStart(input);
  if (!start) return start.failure();
  if (!start->settled) {
    const tv::Expected<AutoVerdict> whole = TellWholeInput(input);
    if (!whole) return whole.failure();
    return scan(*whole);
  }
  tv::Expected<TellingScan> first = scan(start->verdict);
  if (!first || start->verdict.encoding != AutoEncoding::kUtf8 ||
      state.unicode.invalid_sequences == 0) {
    return first;
  }
  // Invalid sequences after a start that looked like UTF-8: the whole
  // file tells.
  if (tv::Status restarted = RestartReading(state); !restarted) return restarted.failure();
  const tv::Expected<AutoVerdict> whole = TellWholeInput(input);
  if (!whole) return whole.failure();
  if (whole->encoding == AutoEncoding::kUtf8) {
    // The same pass stands; only the doubt is the whole file's. The input
    // is left at its first byte, as a restart would leave it.
    first->verdict = *whole;
    return first;
  }
  // The observer gets a second Begin here, so it must drop what it gathered from the first pass.
  return scan(*whole);
}

tv::Status RestartReading(PageReadState& state) {
  // HzMode outlives a page, so without this the first page could start in the mode the last one
  // ended in.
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

}  // namespace tv::tolvane

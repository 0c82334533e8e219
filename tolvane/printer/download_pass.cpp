#include "tolvane/printer/download_pass.h"

namespace tv::tolvane {

int GlyphsToSend(const SlotCache& cache, const PageCodeList& list) {
  int missing = 0;
  for (int p = 0; p < list.count; ++p) {
    missing += cache.resident_map().IsResident(list.KeyAt(p)) ? 0 : 1;
  }
  return missing;
}

tv::Status DownloadPagePass(SlotCache& cache, const PageCodeList& list, uint64_t page_number,
                            FontFile& font, PrinterOutput& printer, PrintProgress& progress) {
  // Beginning the page changes no slot: what it counts is what is sent.
  int left = cache.BeginPage(list, page_number);
  if (progress.DownloadStarted(page_number, left) == Reply::kStop) return StoppedError();
  // The glyphs the printer lacks are exactly the ones not resident now (no
  // code of the page leaves the printer during its pass): the record of
  // the one after next is asked for while a glyph is sent.
  int ahead = 0;
  auto prefetch_next = [&] {
    while (ahead < list.count && cache.resident_map().IsResident(list.KeyAt(ahead))) ++ahead;
    if (ahead < list.count) font.PrefetchGlyph(list.KeyAt(ahead++));
  };
  prefetch_next();
  for (int p = 0; p < list.count; ++p) {
    const GlyphKey key = list.KeyAt(p);
    const std::optional<FontSlot> slot = cache.MakeResident(key);
    if (!slot) continue;
    if (ahead <= p) ahead = p + 1;
    prefetch_next();
    if (tv::Status sent = font.DownloadGlyph(key, *slot, printer); !sent) return sent;
    if (tv::Status sending = printer.Sending(); !sending) return sending;
    if (left > 0) --left;
    if (progress.GlyphSent(left) == Reply::kStop) return StoppedError();
  }
  return {};
}

}  // namespace tv::tolvane

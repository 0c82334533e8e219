#include "tolvane/printer/download_pass.h"

#include "common/pcl/soft_font.h"

namespace tv::tolvane {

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
  // In fonts of 188 (the shifted form of the lines) a download into the
  // font of the one before leaves the font ID out: nothing comes between
  // the downloads of a pass to set another (a printer that comes back
  // loses the page).
  const bool same_font_as_set = cache.layout() == SlotLayout::kFontsOf188;
  unsigned last_font = pcl::kFontIdAsSet;
  for (int p = 0; p < list.count; ++p) {
    const GlyphKey key = list.KeyAt(p);
    const std::optional<FontSlot> slot = cache.MakeResident(key);
    if (!slot) continue;
    if (ahead <= p) ahead = p + 1;
    prefetch_next();
    FontSlot framed = *slot;
    if (same_font_as_set && slot->font_id == last_font) framed.font_id = pcl::kFontIdAsSet;
    last_font = slot->font_id;
    if (tv::Status sent = font.DownloadGlyph(key, framed, printer); !sent) return sent;
    if (tv::Status sending = printer.Sending(); !sending) return sending;
    if (left > 0) --left;
    if (progress.GlyphSent(left) == Reply::kStop) return StoppedError();
  }
  return {};
}

}  // namespace tv::tolvane

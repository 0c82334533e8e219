#include "tolvane/printer/download_pass.h"

namespace tolvane {

int GlyphsToSend(const SlotCache& cache, const PageCodeList& list) {
  int missing = 0;
  for (int p = 0; p < list.count; ++p) {
    missing += cache.resident_map().IsResident(list.KeyAt(p)) ? 0 : 1;
  }
  return missing;
}

tv::Status DownloadPagePass(SlotCache& cache, const PageCodeList& list, uint64_t page_number,
                            FontFile& font, PrinterOutput& printer, PrintProgress& progress) {
  int left = GlyphsToSend(cache, list);
  progress.DownloadStarted(page_number, left);
  cache.BeginPage(list, page_number);
  for (int p = 0; p < list.count; ++p) {
    const GlyphKey code = list.KeyAt(p);
    const std::optional<FontSlot> slot = cache.MakeResident(code);
    if (!slot) continue;
    if (tv::Status sent = font.DownloadGlyph(code, *slot, printer); !sent) return sent;
    if (left > 0) --left;
    progress.GlyphSent(left);
  }
  return {};
}

}  // namespace tolvane

// The download pass of one page: every code of the page's list is made
// resident, and the glyphs the printer does not hold are read from the font
// file and downloaded, in the order the page lists them. Progress goes to a
// PrintProgress: the page number and the glyphs to send at the start, then
// one report per glyph sent.
#pragma once

#include <cstdint>

#include "common/expected.h"
#include "tolvane/printer/font_file.h"
#include "tolvane/printer/printer_operator.h"
#include "tolvane/printer/printer_output.h"
#include "tolvane/printer/slot_cache.h"
#include "tolvane/text/page_buffer.h"

namespace tv::tolvane {

// An error when a glyph cannot be read from the font file (nothing of it is
// sent then), when the printer output stops sending (PrinterOutput::Sending)
// or when the progress report answers with a stop.
tv::Status DownloadPagePass(SlotCache& cache, const PageCodeList& list, uint64_t page_number,
                            FontFile& font, PrinterOutput& printer, PrintProgress& progress);

}  // namespace tv::tolvane

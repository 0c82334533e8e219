#include "tolvane/printer/document_pipeline.h"

#include "tolvane/printer/download_pass.h"
#include "tolvane/printer/page_emitter.h"

namespace tolvane {

tv::Status SoftFontPagePrinter::PrintPage(const PrintedPage& page) {
  Parts& p = parts_;
  if (tv::Status sent =
          DownloadPagePass(p.cache, p.list, page.number, p.font, p.printer, p.progress);
      !sent) {
    return sent;
  }
  EmitPage(EmitPageContext{p.settings, p.page, p.list, p.cache, p.pending, p.printer, p.op, page.number,
                           page.file_name, *page.pause});
  if (p.printer.GivenUp()) return tv::Error{kGivenUpText};
  return {};
}

tv::Expected<uint64_t> PrintDocument(Document& doc, PagePrinter& printer, PrintProgress& progress,
                                     std::string_view file_name) {
  InputFile& input = *doc.read.input;
  doc.read.HzMode = false;
  const tv::Expected<uint64_t> counted =
      ScanPendingUses(doc.read, doc.reader, doc.range, doc.pending, doc.prescan_observer);
  if (!counted) return counted.failure();
  progress.PagesCounted(*counted, doc.read.not_in_font);
  if (tv::Status restarted = RestartReading(doc.read); !restarted) return restarted.failure();

  bool pause = doc.pause;
  uint64_t page = doc.range.first_number;
  do {
    doc.reader(doc.read);
    if (input.failure()) return *input.failure();
    if (doc.range.Contains(page)) {
      if (tv::Status printed = printer.PrintPage(PrintedPage{page, file_name, &pause}); !printed) {
        return printed.failure();
      }
    }
    ++page;
  } while (!PageLoopEnds(input, doc.range, page));
  return page;
}

}  // namespace tolvane

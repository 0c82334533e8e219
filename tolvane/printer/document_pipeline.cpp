#include "tolvane/printer/document_pipeline.h"

#include <utility>
#include <vector>

#include "common/pcl/printer_commands.h"
#include "tolvane/printer/download_pass.h"
#include "tolvane/printer/page_emitter.h"

namespace tv::tolvane {

tv::Status SoftFontPagePrinter::PrintPage(const PrintedPage& page) {
  Parts& p = parts_;
  uses_before_.resize(p.list.count);
  for (int i = 0; i < p.list.count; ++i) {
    const GlyphKey key = p.list.KeyAt(i);
    uses_before_[static_cast<size_t>(i)] = {key, p.pending[key]};
  }
  for (;;) {
    // A printer that replaced the last one holds no glyphs.
    if (p.printer.TakePrinterReplaced()) p.cache.Reset();
    p.printer.BeginPage();
    if (tv::Status sent =
            DownloadPagePass(p.cache, p.list, page.number, p.font, p.printer, p.progress);
        !sent) {
      return sent;
    }
    const int half = p.settings.NUP == 2 ? on_sheet_ + 1 : 0;
    if (tv::Status emitted = EmitPage(EmitPageContext{
            p.settings, p.page, p.list, p.cache, p.pending, p.printer, p.op, page.number,
            page.file_name, *page.pause, page.title, half, page.header});
        !emitted) {
      return emitted;
    }
    // The pages before this one must be acknowledged; this one too at the
    // document's end, or where only the lost page itself would go again.
    const bool whole =
        p.printer.EndPage(page.printer_replaced == nullptr || page.number >= page.last_number);
    if (tv::Status sending = p.printer.Sending(); !sending) return sending;
    if (whole) {
      on_sheet_ = half == 1 ? 1 : 0;
      return {};
    }
    // The new printer holds no sheet begun.
    on_sheet_ = 0;
    // The connection was lost: the caller prints the document again, or
    // else the page goes again, from its start, to the new printer, with
    // its downloads.
    for (const auto& [key, uses] : uses_before_) p.pending[key] = uses;
    if (page.printer_replaced != nullptr) {
      *page.printer_replaced = true;
      return {};
    }
    if (p.progress.PageSentAgain(page.number) == Reply::kStop) return StoppedError();
  }
}

tv::Status SoftFontPagePrinter::EndDocument() {
  if (on_sheet_ == 0) return {};
  on_sheet_ = 0;
  parts_.printer.SendToPrinter(pcl::kFormFeed);
  parts_.printer.Flush();
  return parts_.printer.Sending();
}

tv::Expected<uint64_t> PrintDocument(Document& doc, PagePrinter& printer, PrintProgress& progress,
                                     std::string_view file_name) {
  InputFile& input = *doc.read.input;
  doc.read.HzMode = false;
  doc.read.unicode.invalid_sequences = 0;
  uint64_t counted = 0;
  // With ENCODING=AUTO, the reader the pre-scan told; the options stay as
  // the settings made them.
  PageReader reader = doc.reader;
  if (doc.read.options.encoding == TextEncoding::kAuto) {
    const tv::Expected<TellingScan> told = ScanPendingUsesTellingUtf8(
        doc.read, doc.reader, doc.range, doc.pending, doc.prescan_observer);
    if (!told) return told.failure();
    reader = told->reader;
    const AutoEncoding chosen = told->verdict.encoding;
    if (chosen == AutoEncoding::kUtf8) {
      if (progress.ReadAsUtf8() == Reply::kStop) return StoppedError();
    } else if (chosen == AutoEncoding::kUtf16Le || chosen == AutoEncoding::kUtf16Be) {
      if (progress.ReadAsUtf16() == Reply::kStop) return StoppedError();
    }
    if (told->verdict.doubtful &&
        progress.EncodingInDoubt(chosen == AutoEncoding::kUtf8 ? "UTF-8" : "GB2312") ==
            Reply::kStop) {
      return StoppedError();
    }
    counted = told->pages;
  } else {
    const tv::Expected<uint64_t> pages =
        ScanPendingUses(doc.read, reader, doc.range, doc.pending, doc.prescan_observer);
    if (!pages) return pages.failure();
    counted = *pages;
  }
  if (doc.read.unicode.invalid_sequences > 0 &&
      progress.InvalidSequences(doc.read.unicode.invalid_sequences) == Reply::kStop) {
    return StoppedError();
  }
  if (progress.PagesCounted(counted, doc.read.not_in_font) == Reply::kStop) return StoppedError();
  if (tv::Status restarted = RestartReading(doc.read); !restarted) return restarted.failure();

  const uint64_t first_in_range = std::max(doc.range.first_number, doc.range.from);
  const uint64_t last_number = counted > 0 ? first_in_range + counted - 1 : first_in_range;
  bool pause = doc.pause;
  for (;;) {
    bool replaced = false;
    uint64_t first_printed = 0;
    uint64_t page = doc.range.first_number;
    do {
      reader(doc.read);
      if (input.failure()) return *input.failure();
      if (doc.range.Contains(page)) {
        if (first_printed == 0) first_printed = page;
        PrintedPage printed_page{page, file_name, &pause, &replaced};
        printed_page.last_number = last_number;
        if (tv::Status printed = printer.PrintPage(printed_page); !printed) {
          return printed.failure();
        }
        if (replaced) break;
      }
      ++page;
    } while (!PageLoopEnds(input, doc.range, page));
    if (!replaced) {
      if (tv::Status ended = printer.EndDocument(); !ended) return ended.failure();
      return page;
    }
    // The new printer gets the whole document; the uses are counted again
    // from its start.
    if (progress.PrintingAgain(first_printed, page) == Reply::kStop) return StoppedError();
    if (tv::Status restarted = RestartReading(doc.read); !restarted) return restarted.failure();
    const tv::Expected<uint64_t> counted_again =
        CountPendingUses(doc.read, reader, doc.range, doc.pending, doc.prescan_observer);
    if (!counted_again) return counted_again.failure();
  }
}

}  // namespace tv::tolvane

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
  auto keep = [&](int i, GlyphKey key) {
    uses_before_[static_cast<size_t>(i)] = {key, p.pending[key]};
  };
  if (p.list.glyph_refs) {
    for (int i = 0; i < p.list.count; ++i) keep(i, p.list.KeyAt(i));
  } else {
    for (int i = 0; i < p.list.count; ++i) keep(i, GbGlyphKey(p.list.gb_codes[i]));
  }
  if (page.first_of_document) ++document_;
  for (;;) {
    // A printer that replaced the last one holds no glyphs, and has printed
    // no sheet.
    if (p.printer.TakePrinterReplaced()) {
      p.cache.Reset();
      ForgetSheets();
    }
    p.printer.BeginPage();
    if (tv::Status sent =
            DownloadPagePass(p.cache, p.list, page.number, p.font, p.printer, p.progress);
        !sent) {
      return sent;
    }
    const int half = p.settings.NUP == 2 ? on_sheet_ + 1 : 0;
    if (half != 2) sheet_first_page_ = page.number;
    sheet_open_ = true;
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
      last_page_ = page.number;
      if (half != 1) SheetEnded();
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
      const uint64_t resume = FirstPageNotPrinted();
      if (page.resume_from != nullptr) *page.resume_from = resume;
      return {};
    }
    ForgetSheets();
    if (p.progress.PageSentAgain(page.number) == Reply::kStop) return StoppedError();
  }
}

void SoftFontPagePrinter::SheetEnded() {
  sheet_open_ = false;
  if (!parts_.printer.ConfirmsSheets()) return;
  sheets_.push_back({document_, sheet_first_page_, last_page_});
  const uint64_t confirmed = parts_.printer.SheetsConfirmed();
  while (sheets_.size() > 1 && sheets_before_ + 1 < confirmed) {
    sheets_.pop_front();
    ++sheets_before_;
  }
}

uint64_t SoftFontPagePrinter::FirstPageNotPrinted() {
  const uint64_t confirmed = parts_.printer.SheetsConfirmedAtLoss();
  uint64_t resume = 0;
  if (parts_.printer.ConfirmsSheets() && confirmed > sheets_before_) {
    const uint64_t at = confirmed - sheets_before_;
    if (at < sheets_.size()) {
      // The first sheet not reported printed, when it is the document's.
      const SheetSent& first = sheets_[at];
      if (first.document == document_) resume = first.first_page;
    } else if (!sheets_.empty() && sheets_.back().document == document_) {
      // Every sheet sent was printed: from the sheet that was being sent,
      // or, at the end, none.
      resume = sheet_open_ ? sheet_first_page_ : sheets_.back().last_page + 1;
    }
  }
  ForgetSheets();
  return resume;
}

tv::Status SoftFontPagePrinter::EndDocument() {
  if (on_sheet_ == 0) return {};
  on_sheet_ = 0;
  SheetEnded();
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
  // After a lost connection, from the first page the printer had not
  // reported printed, when it reports them.
  PageRange range = doc.range;
  for (;;) {
    bool replaced = false;
    uint64_t resume_from = 0;
    uint64_t first_printed = 0;
    uint64_t page = range.first_number;
    do {
      if (tv::Status read = ReadPage(reader, doc.read); !read) return read.failure();
      if (range.Contains(page)) {
        PrintedPage printed_page{page, file_name, &pause, &replaced};
        printed_page.resume_from = &resume_from;
        printed_page.first_of_document = first_printed == 0;
        if (first_printed == 0) first_printed = page;
        printed_page.last_number = last_number;
        if (tv::Status printed = printer.PrintPage(printed_page); !printed) {
          return printed.failure();
        }
        if (replaced) break;
      }
      ++page;
    } while (!PageLoopEnds(input, range, page));
    if (!replaced) {
      if (tv::Status ended = printer.EndDocument(); !ended) return ended.failure();
      return page;
    }
    // The new printer gets the document again from its first page, or from
    // the first the old one had not reported printed; the uses are counted
    // again from there.
    if (resume_from > range.from) range.from = resume_from;
    if (progress.PrintingAgain(std::max(first_printed, range.from), page) == Reply::kStop) {
      return StoppedError();
    }
    if (tv::Status restarted = RestartReading(doc.read); !restarted) return restarted.failure();
    const tv::Expected<uint64_t> counted_again =
        CountPendingUses(doc.read, reader, range, doc.pending, doc.prescan_observer);
    if (!counted_again) return counted_again.failure();
  }
}

}  // namespace tv::tolvane

// PrintSession: everything the printer side holds while a front end prints
// its documents (the page lines and code list, the read state, the pending
// and future uses, the slot cache, the font file, the printer output and
// the soft-font page printer over them), built in one place and in the
// order its parts depend on each other, from the settings, a printer port,
// an operator and a progress report. The print driver, the print-server
// filter and the tests each make one and print their documents through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/expected.h"
#include "common/printer_port/printer_port.h"
#include "tolvane/core/settings.h"
#include "tolvane/printer/document_pipeline.h"
#include "tolvane/printer/font_file.h"
#include "tolvane/printer/future_uses.h"
#include "tolvane/printer/printer_operator.h"
#include "tolvane/printer/printer_output.h"
#include "tolvane/printer/slot_cache.h"
#include "tolvane/text/input_file.h"
#include "tolvane/text/page_buffer.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane {

class PrintSession {
 public:
  // The page lines and the code list for the settings as they stand. The
  // settings, the operator and the progress report are the front end's and
  // outlive the session; the settings are read again at every document and
  // page (the driver's command line changes them between files).
  PrintSession(PrintSettings& settings, PrinterOperator& op, PrintProgress& progress);
  ~PrintSession();
  PrintSession(const PrintSession&) = delete;
  PrintSession& operator=(const PrintSession&) = delete;

  // A whole session on `port`: OpenFont, then Connect. The error of the
  // first that failed.
  static tv::Expected<std::unique_ptr<PrintSession>> Start(
      PrintSettings& settings, std::unique_ptr<tv::printer_port::PrinterPort> port,
      PrinterOperator& op, PrintProgress& progress);

  // Opens the font file the settings name (closing the one open before:
  // "/z"), sets HZSKIP to what it tells, and makes the tables keyed by its
  // glyphs; the slot cache starts with nothing resident and every slot
  // free. Nothing is sent. `path`, when given, is where that file was
  // found (the settings keep the name as written).
  tv::Expected<FontFileCheck> OpenFont(std::string_view path = {});

  // The printer output on `port`, and the set-up sent with plain writes (a
  // new printer after a lost connection gets it again, from the settings as
  // they then stand). An error when the device refused a byte of it.
  tv::Status Connect(std::unique_ptr<tv::printer_port::PrinterPort> port);
  bool Connected() const { return printer_ != nullptr; }

  // The page lines made again for PAGESIZE and LINEWIDTH as they now stand.
  void RecreateLines();

  // The input of the next document; the front end opens and closes it.
  InputFile& input() { return input_; }

  // Prints the document open in input() with the settings as they stand:
  // its encoding, print range and pause, the page-number line showing
  // `file_name`. Returns the page number after the last page read, or the
  // error that stopped it. `printer` prints each page in range; it may be a
  // front end's wrapper around page_printer().
  tv::Expected<uint64_t> PrintDocument(std::string_view file_name);
  tv::Expected<uint64_t> PrintDocument(std::string_view file_name, PagePrinter& printer);

  // The soft-font page printer (after Connect).
  PagePrinter& page_printer();
  // The printer output (after Connect).
  PrinterOutput& printer();
  // After the connection was lost and made again: the first page of the
  // last document the lost printer had not reported printed, 0 when it
  // did not report (SoftFontPagePrinter::FirstPageNotPrinted).
  uint64_t FirstPageNotPrinted();
  // At every end of the front end: what was sent and not yet written out
  // (PrinterOutput::DeliverPending); nothing before Connect.
  void DeliverPending(bool at_once = false);
  // The normal end (PrinterOutput::Close); success before Connect.
  tv::Status Close();

  // The record of the last document's pre-scan (EVICTION=FARTHEST).
  const FutureUses& future_uses() const { return future_; }
  // The parts, for tests and reports.
  const PageBuffer& page() const { return page_; }
  const PageCodeList& list() const { return list_; }
  const SlotCache& cache() const { return cache_; }
  const PendingUses& pending() const { return pending_; }
  PageReadState& read_state() { return read_; }

 private:
  PrintSettings& settings_;
  PrinterOperator& op_;
  PrintProgress& progress_;
  PageBuffer page_;
  PageCodeList list_;
  PendingUses pending_;
  FutureUses future_;
  SlotCache cache_;
  FontFile font_;
  InputFile input_;
  PageReadState read_{input_, page_, list_};
  std::unique_ptr<PrinterOutput> printer_;
  bool fine_fonts_ = false;  // the soft fonts are defined for 600 dpi
  std::unique_ptr<SoftFontPagePrinter> page_printer_;
};

}  // namespace tv::tolvane

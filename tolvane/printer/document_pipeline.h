// One document through the printer: the pre-scan, then page by page the
// read, the download pass, the emission and the flush. This is the print
// driver's pipeline as a library: it needs no console, only the
// PrintProgress and PrinterOperator of whoever calls it (the driver's
// console, or a filter writing to standard output).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "tolvane/core/reader_options.h"
#include "tolvane/core/settings.h"
#include "tolvane/printer/font_file.h"
#include "tolvane/printer/printer_operator.h"
#include "tolvane/printer/printer_output.h"
#include "tolvane/printer/slot_cache.h"
#include "tolvane/text/page_buffer.h"
#include "tolvane/text/page_reader.h"
#include "tolvane/text/prescan.h"

namespace tv::tolvane {

// A page in the print range, as it goes to the printer. `pause` is the
// document's pause flag (the operator may turn it off).
struct PrintedPage {
  uint64_t number = 0;
  std::string_view file_name;  // the name the page-number line shows
  bool* pause = nullptr;
  // Set by the page printer, instead of sending the page again, when the
  // connection to a network printer was lost while the page was sent: the
  // new printer holds nothing, and one that drops a connection throws away
  // what it had not printed, so the document goes again from its first
  // page. Null: the page printer sends the lost page again itself.
  bool* printer_replaced = nullptr;
  // Set with printer_replaced when the printer had reported the sheets it
  // printed (PrinterOutput::ConfirmsSheets): the first page of this
  // document not on one of them, from which the document goes again; 0:
  // from its first page in range.
  uint64_t* resume_from = nullptr;
  // The first page the pipeline prints of the document (after a lost
  // connection too).
  bool first_of_document = false;
  // A title shown there instead, its glyphs listed with the page's
  // (PageTitle::OnPage); nullptr: the file name.
  const std::string* title = nullptr;
  // The header line (HeaderPagePrinter), its glyphs listed with the
  // page's; nullptr: no header.
  const std::string* header = nullptr;
  // The number of the document's last page (of the last in range when the
  // range ends before the document does).
  uint64_t last_number = 0;
};

// What prints the page now in the page buffer.
class PagePrinter {
 public:
  virtual ~PagePrinter() = default;
  virtual tv::Status PrintPage(const PrintedPage& page) = 0;
  // After the last page of a document: a sheet still open is ended.
  virtual tv::Status EndDocument() { return {}; }
};

// The soft-font page printer: the download pass of the page, then its
// emission. An error when a glyph cannot be read, or when the operator gave
// up at a printing error.
class SoftFontPagePrinter final : public PagePrinter {
 public:
  struct Parts {
    const PrintSettings& settings;
    const PageBuffer& page;
    const PageCodeList& list;
    SlotCache& cache;
    PendingUses& pending;
    FontFile& font;
    PrinterOutput& printer;
    PrinterOperator& op;
    PrintProgress& progress;
  };
  explicit SoftFontPagePrinter(Parts parts) : parts_(parts) {}
  tv::Status PrintPage(const PrintedPage& page) override;
  tv::Status EndDocument() override;

  // After a lost connection (PrinterOutput::SheetsConfirmedAtLoss): the
  // first page of the last document that is on no sheet the printer
  // reported printed (the page after its last when every sheet was); 0
  // when that is its first page, or when a sheet of an earlier document
  // went unreported. The sheets sent so far are
  // forgotten: the new connection starts counting anew.
  uint64_t FirstPageNotPrinted();

 private:
  // A sheet sent on this connection: the document (counted by its first
  // pages) and its first page.
  struct SheetSent {
    uint64_t document;
    uint64_t first_page;
    uint64_t last_page;
  };
  void SheetEnded();
  void ForgetSheets() {
    sheets_.clear();
    sheets_before_ = 0;
  }

  Parts parts_;
  // Pages on the sheet now in the printer (NUP=2: 0 or 1).
  int on_sheet_ = 0;
  // The pending uses of the page's glyphs before it is printed, to count
  // them again when the page is sent a second time (kept from page to page).
  std::vector<std::pair<GlyphKey, uint32_t>> uses_before_;
  // Where the printer reports sheets printed: those sent and not yet
  // reported (the last one reported kept), after sheets_before_ others.
  std::deque<SheetSent> sheets_;
  uint64_t sheets_before_ = 0;
  uint64_t document_ = 0;
  uint64_t sheet_first_page_ = 0;
  uint64_t last_page_ = 0;   // the last page sent whole
  bool sheet_open_ = false;  // a sheet begun and not yet ended
};

// One document: its input (open in `read`, at its first byte), how it is
// read, which pages are printed, the uses the pre-scan counts, and the
// pause flag it starts with. With read.options.encoding kAuto the pre-scan
// tells a UTF-8 or UTF-16 file (then read with that reader) from one that
// `reader` reads.
struct Document {
  PageReadState& read;
  PageReader reader;
  PageRange range;
  PendingUses& pending;
  PreScanObserver* prescan_observer = nullptr;  // EVICTION=FARTHEST
  bool pause = false;
};

// Prints the document from its first page to the last in range, telling
// `progress` of the page count after the pre-scan. When the printer is
// replaced by a new connection on the way, the document is printed again
// from its first page in range (PrintProgress::PrintingAgain). Returns the page number
// after the last page read (for continuous numbering), or the error that
// stopped it: a read error of the input, an error of `printer`, or
// StoppedError() when the progress report answered with a stop.
tv::Expected<uint64_t> PrintDocument(Document& doc, PagePrinter& printer, PrintProgress& progress,
                                     std::string_view file_name);

}  // namespace tv::tolvane

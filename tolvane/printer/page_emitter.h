// Page emission: prints the page in the PageBuffer after its download pass
// (top margin, optional page-number line, the lines, the form feed, the
// optional pause), counting down the PendingUses of every Chinese
// character printed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tolvane/core/settings.h"
#include "tolvane/printer/printer_operator.h"
#include "tolvane/printer/printer_output.h"
#include "tolvane/printer/slot_cache.h"
#include "tolvane/text/page_buffer.h"

namespace tv::tolvane {

// The page-number line: the number, with FILENAME on " - " and the file
// name, placed by PAGEPOS in a line of LINEWIDTH bytes (1, 4: left; 2, 5:
// centre; 3, 6: right); at most 255 bytes.
std::string PageNumberLine(uint64_t page_number, std::string_view file_name,
                           const PrintSettings& settings);
// The same with a title given as bytes of the page's lines (ASCII, and
// codes of the page's list) in place of the file name, cut to LINEWIDTH
// between whole characters.
std::string PageNumberLineWithTitle(uint64_t page_number, std::string_view title,
                                    const PrintSettings& settings);

// Where a page at half size (NUP=2) goes on its sheet: `half` 1 is the
// first place (the left of a landscape sheet, the top of a portrait one), 2
// the second. The page is the page of its own sheet at half size, centred
// in its half: `left_margin` in dots from the left edge of the sheet's
// logical page, `first_line` the vertical position of its first line in
// dots below the sheet's top margin.
struct HalfPagePlace {
  unsigned left_margin = 0;
  unsigned first_line = 0;
};
HalfPagePlace PlaceHalfPage(const PrintSettings& settings, int half);

// What EmitPage works on. `file_name` is the name shown in the page-number
// line with FILENAME on ("stdin" for standard input). `pause` is the job's
// pause flag: the operator can turn it off for the rest of the job.
struct EmitPageContext {
  const PrintSettings& settings;
  const PageBuffer& page;
  const PageCodeList& list;  // the page's, for the glyph key of each code
  SlotCache& cache;
  PendingUses& pending;
  PrinterOutput& printer;
  PrinterOperator& op;
  uint64_t page_number;
  std::string_view file_name;
  bool& pause;
  // A title to show in place of the file name, as bytes of the page's
  // lines whose glyphs the download pass sent (PageTitle::OnPage); nullptr:
  // the file name, in the ASCII font.
  const std::string* title = nullptr;
  // 0: the page has its sheet to itself; 1 or 2: its place on a sheet of
  // two (only the second ends the sheet).
  int sheet_half = 0;
  // The header line, printed a line above the first line of text; nullptr:
  // none.
  const std::string* header = nullptr;
};

// Prints the page; the printer buffer is written out at its end, before the
// pause. Every Chinese character must be resident (the download pass for
// the same page ran just before): one that is not is a fault of the
// program (an assertion). An error when the operator stops the document at
// the pause.
tv::Status EmitPage(const EmitPageContext& c);

}  // namespace tv::tolvane

// The header of HEADER=ON: on every page, in the top margin one line above
// the first line of text (which stays where it is), the document's name
// (read as text is read: Chinese in the font's glyphs), the date and
// "page N of M".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/expected.h"
#include "tolvane/printer/document_pipeline.h"
#include "tolvane/printer/page_title.h"

namespace tv::tolvane {

// The header line of `width` bytes: the name on the left, the date in the
// middle, "page N of M" on the right, a space at least between them. The
// date goes where the whole name would not fit beside it; then the name is
// cut (never inside a glyph: a byte above 0xA0 starts a glyph's two).
std::string HeaderLine(std::string_view name, std::string_view date, uint64_t page,
                       uint64_t last_page, int width);

// Today's date as the header shows it: YYYY-MM-DD, local time.
std::string HeaderDate();

// A page printer that gives each page its header line (PrintedPage::header)
// and hands it on. The name's glyphs are listed with each page's; the
// readers keep room for them in the code list while the printer lives.
class HeaderPagePrinter final : public PagePrinter {
 public:
  HeaderPagePrinter(PagePrinter& inner, PageCodeList& list, int width, std::string date)
      : inner_(inner), list_(list), width_(width), date_(std::move(date)) {}
  ~HeaderPagePrinter() override;
  HeaderPagePrinter(const HeaderPagePrinter&) = delete;
  HeaderPagePrinter& operator=(const HeaderPagePrinter&) = delete;

  // Reads the name (UTF-8, as file names and job titles come) in the
  // document's font: `glyphs` is a Unicode font file's map, else nullptr.
  tv::Status ReadName(std::string_view name, const ReaderOptions& options, UnicodeGlyphMap* glyphs);

  tv::Status PrintPage(const PrintedPage& page) override;
  tv::Status EndDocument() override { return inner_.EndDocument(); }

 private:
  PagePrinter& inner_;
  PageCodeList& list_;
  int width_;
  std::string date_;
  PageTitle name_;
  uint16_t reader_limit_ = 0;  // the list's limit before the name's room was kept
  bool reserved_ = false;
};

}  // namespace tv::tolvane

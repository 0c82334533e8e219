/*
 * Composes a header line for each page and hands the page on to an inner printer. ReadName comes
 * before the pages: it reads the name once and lowers the shared code list's limit, so that the
 * readers leave room for the name's glyphs. PrintPage lists those glyphs while it builds the line,
 * and the destructor puts the limit back.
 */
#include "tolvane/printer/page_header.h"

#include <algorithm>
#include <ctime>

#include "tolvane/text/page_reader.h"

namespace tv::tolvane {
namespace {

// The longest start of `name` of at most `bytes` bytes that ends between
// glyphs.
std::string_view CutName(std::string_view name, size_t bytes) {
  size_t end = 0;
  while (end < name.size()) {
    const size_t n = static_cast<uint8_t>(name[end]) > 0xA0 ? 2 : 1;
    if (end + n > bytes || end + n > name.size()) break;
    end += n;
  }
  return name.substr(0, end);
}

}  // namespace

std::string HeaderLine(std::string_view name, std::string_view date, uint64_t page,
                       uint64_t last_page, int width) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  std::string right = "page " + std::to_string(page) + " of " + std::to_string(last_page);
  // Keeps the unsigned subtractions below from wrapping: at width 5 only "page " is left.
  if (right.size() > w) right.resize(w);
  const size_t room = w - right.size();
  // The date only while the whole name fits beside it, a space each side.
  const bool with_date = name.size() + date.size() + 2 <= room;
  const std::string_view left = with_date ? name : CutName(name, room > 0 ? room - 1 : 0);
  std::string line(left);
  if (with_date) {
    // In the middle of the line where there is room for it.
    size_t at = std::max((w - date.size()) / 2, left.size() + 1);
    // At width 40 "page 3 of 9" leaves a room of 29: a 10-byte date centres at 15 and may start at
    // 18 at the latest, a space before the page number.
    at = std::min(at, room - date.size() - 1);
    line.resize(at, ' ');
    line += date;
  }
  line.resize(w - right.size(), ' ');
  return line + right;
}

std::string HeaderDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

HeaderPagePrinter::~HeaderPagePrinter() {
  if (reserved_) list_.PageCodeLimit = reader_limit_;
}

tv::Status HeaderPagePrinter::ReadName(std::string_view name, const ReaderOptions& options,
                                       UnicodeGlyphMap* glyphs) {
  if (tv::Status read = name_.Read(name, ReadUtf8Page, options, glyphs, width_); !read) {
    return read;
  }
  if (!reserved_) {
    reader_limit_ = list_.PageCodeLimit;
    reserved_ = true;
  }
  name_.ReserveRoom(list_);
  return {};
}

tv::Status HeaderPagePrinter::PrintPage(const PrintedPage& page) {
  PrintedPage with_header = page;
  // Built before the inner call, because OnPage adds the name's glyphs to the list.
  const std::string line =
      HeaderLine(name_.OnPage(list_), date_, page.number, page.last_number, width_);
  with_header.header = &line;
  return inner_.PrintPage(with_header);
}

}  // namespace tv::tolvane

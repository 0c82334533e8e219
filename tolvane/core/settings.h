// PrintSettings: the one record of every setting of the print driver.
// Built-in defaults here, then the configuration file, then the command-line
// options in their order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/pcl/printer_commands.h"
#include "common/text_util.h"
#include "tolvane/core/paper_size.h"

namespace tv::tolvane {

// Page numbers and the print range are held wider than the 16 bits that are
// shown to the user, so that nothing wraps on a very long run. kNoLastPage
// is the open end of a range ("#-", and the default).
inline constexpr uint32_t kNoLastPage = 0xFFFFFFFFu;

// How the slot cache chooses the slot to reuse: the SlotQueue order
// (characters the rest of the file does not use, then the least recently
// used), or, with EVICTION=FARTHEST, the character whose next use lies
// farthest ahead by the pre-scan's record of the file.
enum class Eviction : uint8_t { kQueue, kFarthest };

// The encoding of the files, one value from the settings to the page
// reader. ENCODING holds any but kBig5 (key ENCODING, option /e: AUTO, GB,
// UTF8, GB18030, UTF16, UTF16LE, UTF16BE, SJIS, EUCJP, EUCKR; BIG5 there
// turns BIG5 on); BIG5 (/5) wins over it, and off goes back to it
// (ReaderOptionsOf). kAuto: found for each file by the evidence of its
// bytes (UTF-8, UTF-16 by its byte-order mark, else GB2312/HZ).
enum class TextEncoding : uint8_t {
  kAuto,
  kGbHz,
  kUtf8,
  kGb18030,
  kUtf16,  // the byte order by the byte-order mark, else little-endian
  kUtf16Le,
  kUtf16Be,
  kShiftJis,
  kEucJp,
  kEucKr,
  kBig5
};

// The page printed across the short side or the long side (key
// ORIENTATION). In landscape the soft fonts are landscape fonts, and
// PAGESIZE and LINEWIDTH at the portrait defaults become the landscape
// ones (FitLinesToOrientation).
enum class Orientation : uint8_t { kPortrait, kLandscape };

// Where a full line is broken (key LINEBREAK): after LINEWIDTH bytes
// wherever that falls, or by the rules of Chinese text (no closing mark
// at the start of a line, no opening mark at its end, words kept whole).
enum class LineBreak : uint8_t { kOff, kRules };
inline constexpr uint8_t kPortraitPageSize = 44;
inline constexpr uint8_t kPortraitLineWidth = 84;
// Lines of 1/4.8 inch that fit a landscape Letter or A4 page below the top
// margin with the page-number line, and bytes of 1/12 inch that fit its
// width after the left margin.
inline constexpr uint8_t kLandscapePageSize = 32;
inline constexpr uint8_t kLandscapeLineWidth = 114;

struct PrintSettings {
  // Names as the user wrote them (their case kept, any length): files are
  // found as DOS names are, a new file gets the name as written. Messages
  // show them upper-cased (ShownName).
  std::string OutputName = "LPT1";        // key OUTPUT
  std::string FontFileName = "CCLIB.24";  // key GLIMRA
  int32_t HZHEADER = 0;
  uint8_t HZSIZE = 24;  // 24 or 48
  bool HZSKIP = false;
  bool PAUSE = false;
  uint8_t HPSOFT = 8;  // 1..87
  uint8_t COPIES = 1;
  uint8_t LEFTMARGIN = 5;
  uint16_t TOPMARGIN = 100;
  double LINESPACING = 4.8;  // lines per inch, > 0
  uint8_t LINEWIDTH = 84;    // 1..254
  uint8_t PAGESIZE = 44;     // >= 1
  bool PAGENUM = true;
  uint8_t PAGEPOS = 2;  // 1..6
  bool FILENAME = false;
  bool BIG5 = false;
  TextEncoding ENCODING = TextEncoding::kAuto;
  bool BEEP = false;
  Eviction EVICTION = Eviction::kQueue;  // key EVICTION: QUEUE or FARTHEST
  // Key COMPRESS: glyphs sent as compressed rows where that is fewer bytes.
  // For PCL 5 printers only (LaserJet III, 4 and later); off by default.
  bool COMPRESS = false;
  // Key STALLTIME: seconds a printer may take no byte (and a connection or
  // the open of the output may hang) before it is a printing error; 0:
  // wait for ever.
  uint32_t STALLTIME = 30;
  // Key PJL: the job goes in a PJL job (printers that speak PJL: LaserJet
  // 4 and later, not the II and III). A network printer's reports of the
  // pages it printed and of the job's end are read: a job counts as done
  // only when the printer says so, and after a lost connection the pages
  // it reported printed are not sent again. Off by default.
  bool PJL = false;
  Orientation ORIENTATION = Orientation::kPortrait;
  // Key PAPERSIZE: the page-size command sent at the set-up, and the lines
  // fitted to the paper; unset sends none.
  PaperSize PAPERSIZE = PaperSize::kUnset;
  // Key RESOLUTION: 600 (PCL 5e printers: LaserJet 4 and later) prints a
  // 96-dot font file in 600-dpi soft fonts; 300 halves its glyphs for
  // older printers. Font files of 24 and 48 dots always print at 300.
  uint16_t RESOLUTION = 600;
  // Key NUP: pages a sheet, 1 or 2. Two pages go side by side on a sheet
  // of the other orientation, each at half size with its 24-dot glyphs as
  // they are (a 96-dot file's halved to 48 dots in 600-dpi soft fonts).
  uint8_t NUP = 1;
  // Key HEADER: the document's name, the date and "page N of M" in the top
  // margin of every page (HeaderPagePrinter).
  bool HEADER = false;
  LineBreak LINEBREAK = LineBreak::kOff;
  bool ContinuousNumbering = false;
  char AsciiTypeface = '3';                                 // '3' Courier, '6' Letter Gothic
  std::string AsciiFontMacro{pcl::kDefaultAsciiFontMacro};  // 28 bytes
  uint32_t FirstPageNumber = 1;
  uint32_t PrintFrom = 1;
  uint32_t PrintTo = kNoLastPage;
};

// The lines and line width that fit the paper in the orientation; without
// a paper size, Letter's (the defaults).
inline PaperLines LinesFor(PaperSize paper, Orientation orientation) {
  return LinesForPaper(SheetOrLetter(paper), orientation == Orientation::kLandscape);
}

// Sets the orientation, or the paper size; PAGESIZE and LINEWIDTH that
// stand at what fits the page as it was take what fits it now (a value set
// to anything else is kept).
inline void FitLines(PrintSettings& s, PaperSize paper, Orientation orientation) {
  const PaperLines before = LinesFor(s.PAPERSIZE, s.ORIENTATION);
  const PaperLines after = LinesFor(paper, orientation);
  if (s.PAGESIZE == before.page_size) s.PAGESIZE = after.page_size;
  if (s.LINEWIDTH == before.line_width) s.LINEWIDTH = after.line_width;
  s.PAPERSIZE = paper;
  s.ORIENTATION = orientation;
}
inline void FitLinesToOrientation(PrintSettings& s, Orientation orientation) {
  if (orientation != s.ORIENTATION) FitLines(s, s.PAPERSIZE, orientation);
}
inline void FitLinesToPaper(PrintSettings& s, PaperSize paper) {
  if (paper != s.PAPERSIZE) FitLines(s, paper, s.ORIENTATION);
}

// The sheet is landscape: landscape pages one to a sheet, or portrait pages
// two to a sheet.
inline bool SheetLandscape(const PrintSettings& s) {
  return (s.ORIENTATION == Orientation::kLandscape) != (s.NUP == 2);
}

// The longest file name the print scheduler's filter takes in a job option.
inline constexpr size_t kNameLimit = 80;

// A name of the settings as messages show it: upper-cased, as DOS did.
inline std::string ShownName(std::string_view name) { return tv::UpperCase(name); }

}  // namespace tv::tolvane

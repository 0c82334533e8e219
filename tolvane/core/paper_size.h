// The paper the printer is told to print on (key PAPERSIZE): each size
// with its page-size command value and its sheet at 300 dots an inch, and
// the lines and line width that fit it with the margins the default
// layout keeps on Letter. Unset, no page-size command is sent: the printer
// prints on the paper it has.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tv::tolvane {

enum class PaperSize : uint8_t { kUnset, kLetter, kLegal, kExecutive, kA4, kA5, kB5 };

struct PaperSheet {
  PaperSize size;
  std::string_view name;  // as the configuration file and the PPD name it
  int pcl_code;           // the value of the page-size command (ESC & l # A)
  int width_dots;         // the sheet, portrait, at 300 dpi
  int height_dots;
};

// B5 is the ISO size (176 x 250 mm), as the print server's B5 is.
inline constexpr PaperSheet kPaperSheets[] = {
    {PaperSize::kLetter, "LETTER", 2, 2550, 3300},
    {PaperSize::kLegal, "LEGAL", 3, 2550, 4200},
    {PaperSize::kExecutive, "EXECUTIVE", 1, 2175, 3150},
    {PaperSize::kA4, "A4", 26, 2480, 3508},
    {PaperSize::kA5, "A5", 25, 1748, 2480},
    {PaperSize::kB5, "B5", 100, 2079, 2953},
};

inline const PaperSheet* SheetOf(PaperSize size) {
  for (const PaperSheet& p : kPaperSheets) {
    if (p.size == size) return &p;
  }
  return nullptr;
}

// The sheet of a paper size; without one, Letter's (the default layout's).
inline const PaperSheet& SheetOrLetter(PaperSize size) {
  return *SheetOf(size == PaperSize::kUnset ? PaperSize::kLetter : size);
}

// Where the printer's logical page starts across the sheet, in dots from
// the paper's edge: 75 on a portrait page of the American sizes and 60 on
// a landscape one, 71 and 59 on the ISO sizes.
constexpr int LogicalPageOffset(const PaperSheet& p, bool landscape) {
  const bool iso = p.size == PaperSize::kA4 || p.size == PaperSize::kA5 || p.size == PaperSize::kB5;
  return landscape ? (iso ? 59 : 60) : (iso ? 71 : 75);
}

// The lines of 1/4.8 inch and the bytes of 1/12 inch that fit the paper
// below the top margin, with the page-number line and the bottom margin the
// default 44 lines leave on Letter, and beside the default left margin with
// at least half an inch on the right; never wider than the default line of
// the orientation (84 bytes, 114 across the long side). Letter gives the
// defaults (44 and 84, in landscape 32 and 114); A4 47 and 84.
struct PaperLines {
  uint8_t page_size;
  uint8_t line_width;
};
constexpr PaperLines LinesForPaper(const PaperSheet& p, bool landscape) {
  constexpr int kAboveAndBelowDots = 550;      // top margin, number line, bottom margin
  constexpr int kBesideDots = 75 + 150 + 150;  // logical page edge, left margin, right margin
  const int across = landscape ? p.height_dots : p.width_dots;
  const int down = landscape ? p.width_dots : p.height_dots;
  const int lines = (down - kAboveAndBelowDots) * 48 / 3000;
  const int widest = landscape ? 114 : 84;
  const int width = (across - kBesideDots) / 25;
  return {static_cast<uint8_t>(lines), static_cast<uint8_t>(width < widest ? width : widest)};
}

}  // namespace tv::tolvane

/*
 * Builds PCL commands as strings by putting a decimal number between a fixed prefix and a
 * terminating letter. Larger sequences are made by joining the smaller ones, so the order of
 * joining is the order in which the printer acts on them. Nothing is sent or remembered here; the
 * caller writes out the returned bytes.
 */
#include "common/pcl/printer_commands.h"

#include <cstdio>

namespace tv::pcl {
namespace {

std::string Numbered(std::string_view prefix, unsigned number, char terminator) {
  std::string command(prefix);
  command += std::to_string(number);
  command += terminator;
  return command;
}

}  // namespace

std::string LeftMarginCommand(unsigned columns) { return Numbered("\x1b&a", columns, 'L'); }

std::string TenthLeftMarginCommand(unsigned columns) {
  return std::string(kTenColumnsPerInch) + LeftMarginCommand(columns);
}

std::string JobLeftMarginCommand(unsigned columns) {
  return TenthLeftMarginCommand(columns) + std::string(kSelectAsciiFont);
}

std::string DotLeftMarginCommand(unsigned dots) { return "\x1b&k0.4H" + LeftMarginCommand(dots); }

std::string CopiesCommand(unsigned copies) { return Numbered("\x1b&l", copies, 'X'); }

std::string TextLengthCommand(unsigned lines, unsigned top_margin_lines) {
  // The inner result becomes the prefix of the outer call: 45 and 4 give "\x1b&l45f", then "4E".
  // The lower-case f keeps the sequence open for the second number.
  return Numbered(Numbered("\x1b&l", lines, 'f'), top_margin_lines, 'E');
}

std::string VerticalPositionCommand(unsigned dots) { return Numbered("\x1b*p", dots, 'Y'); }

std::string SelectSoftFontCommand(unsigned font_id) { return Numbered("\x1b(", font_id, 'X'); }

std::string SelectSecondarySoftFontCommand(unsigned font_id) {
  return Numbered("\x1b)", font_id, 'X');
}

std::string AssignFontIdCommand(unsigned font_id) {
  return Numbered("\x1b*c", font_id, 'd') + "6F";
}

std::string RightMoveCommand(unsigned decipoints) { return Numbered("\x1b&a+", decipoints, 'H'); }

// Takes an int, while raster_graphics.h declares an overload taking unsigned in the same
// namespace; where both headers are included, the argument's type picks one.
std::string PageSizeCommand(int page_size) { return "\x1b&l" + std::to_string(page_size) + "A"; }

std::string PageSetupCommand(unsigned left_margin, unsigned copies, bool landscape, int page_size) {
  // The reset has to lead, since it would undo any setting sent before it.
  std::string bytes(kReset);
  if (page_size != 0) bytes += PageSizeCommand(page_size);
  for (std::string_view piece : {landscape ? kLandscape : kPortrait, kEndOfLineWrap,
                                 kDeleteAllSoftFonts, kRoman8SymbolSet}) {
    bytes += piece;
  }
  bytes += TenthLeftMarginCommand(left_margin);
  bytes += CopiesCommand(copies);
  return bytes;
}

std::string BuildLineSpacingCommand(double lines_per_inch) {
  constexpr double kLargest = 99999999.99;
  // The limit below is where two-decimal rounding would reach 100000000.00, one digit too many.
  // The negated comparison is also true for a NaN, which a plain >= would let through.
  double v = 48.0 / lines_per_inch;
  // Also catches an infinite or undefined quotient.
  if (!(v < 99999999.995)) v = kLargest;
  if (v < 0) v = 0;  // never a sign here
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string command = "\x1b&l";
  command += text;
  command += 'C';
  // With v capped, the text is at most 3 + 11 + 1 = 15 bytes, so this cuts nothing off.
  return command.substr(0, 15);
}

std::string AsciiFontMacro(char typeface) {
  std::string macro(kDefaultAsciiFontMacro);
  macro[kMacroTypefaceIndex] = typeface;
  return macro;
}

}  // namespace tv::pcl

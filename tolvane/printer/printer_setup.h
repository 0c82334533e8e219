// The printer set-up sent once at start-up, and the PCL strings that the
// options send again later: the line-spacing command and the ASCII font
// macro.
#pragma once

#include <string>

#include "tolvane/driver/settings.h"
#include "tolvane/printer/printer_output.h"

namespace tolvane {

// LineSpacingCommand for LINESPACING (lines per inch, > 0): "\e&l" + v + "C"
// with v = 48 / LINESPACING written with two decimals, rounded (4.8 gives
// "\e&l10.00C"). A v that would need more than 8 digits before the point is
// written as 99999999.99, the largest distance that fits the 15 bytes of the
// command, so the command is always whole.
std::string BuildLineSpacingCommand(double linespacing);

// The first set-up item: reset, portrait, line wrap, no soft fonts, Roman-8,
// 10 columns per inch, LEFTMARGIN and COPIES (37 bytes with the defaults).
std::string PageSetupString(const PrintSettings& settings);

// "\e&a#L" and "\e&l#X", as the options "/l" and "/c" send them.
std::string LeftMarginCommand(uint8_t left_margin);
std::string CopiesCommand(uint8_t copies);

// The whole set-up in its order: the page set-up, AsciiFontMacro, the
// line-spacing command, and one empty soft font for each ID 1..HPSOFT.
std::string PrinterSetupBytes(const PrintSettings& settings,
                              const std::string& line_spacing_command);

// Sends the set-up with plain writes (no operator retry). False when a byte
// was refused: the bytes after it are not sent, and the caller ends the
// program with FatalError("can't initialize " + OutputName).
bool SendPrinterSetup(PrinterOutput& printer, const PrintSettings& settings,
                      const std::string& line_spacing_command);

// Sets AsciiTypeface (for "/g") and puts it into AsciiFontMacro's 22nd byte.
void SetAsciiTypeface(PrintSettings& settings, char typeface);

}  // namespace tolvane

// The printer set-up sent once at start-up, built from the settings with
// the PCL command builders of common/pcl.
#pragma once

#include <string>

#include "common/expected.h"
#include "common/pcl/pcl_formats.h"
#include "common/pcl/printer_commands.h"
#include "tolvane/core/settings.h"
#include "tolvane/printer/printer_output.h"
#include "tolvane/printer/slot_cache.h"

namespace tv::tolvane {

// LineSpacingCommand for LINESPACING (see pcl::BuildLineSpacingCommand).
using pcl::BuildLineSpacingCommand;

// The first set-up item: reset, the orientation, line wrap, no soft fonts, Roman-8,
// 10 columns per inch, LEFTMARGIN and COPIES (37 bytes with the defaults).
std::string PageSetupString(const PrintSettings& settings);

// The whole set-up in its order: the page set-up, AsciiFontMacro, the
// line-spacing command, and one empty soft font for each ID 1..HPSOFT
// (600-dpi ones when `fine`).
std::string PrinterSetupBytes(const PrintSettings& settings,
                              const std::string& line_spacing_command, bool fine = false);

// The soft fonts 1..SlotCache::FontCount alone, holding no glyph (in the
// shifted form, each its blank), for a font file of another resolution
// than the one the set-up defined them for.
std::string SoftFontDefinitions(const PrintSettings& settings, bool fine);

// EVICTION=FARTHEST prints its lines in the shifted form (shifted_lines.h):
// two soft fonts, or a soft font and the ASCII font, stand as the primary
// and the secondary font, a shift (one byte) goes from one to the other,
// and a space prints in any font. Its set-up differs from the default one:
//  - the slots lie in soft fonts of 188 characters (SlotLayout), half as
//    many fonts;
//  - each soft font advances a space by the ASCII font's and has a blank
//    character of that width at code 32;
//  - the ASCII font gets font ID kShiftedAsciiFontId, selectable by it as
//    either font, with the secondary font's pitch and symbol set its own;
//  - a line feed ends a line alone ("\e&k2G").
// These are PCL 5 commands: the LaserJet III and later printers.
bool ShiftedForm(const PrintSettings& settings);
SlotLayout SlotLayoutOf(const PrintSettings& settings);
inline constexpr unsigned kShiftedAsciiFontId = 0;
// The width of a space of the ASCII font: in quarter-dots of the soft
// fonts (600-dpi ones when `fine`), and in decipoints where a move may
// stand for spaces (0: never, at half size).
unsigned SpaceQuarterDots(const PrintSettings& settings, bool fine);
unsigned SpaceDecipoints(const PrintSettings& settings);
// The ASCII font selected (by its macro) and given its font ID, and the
// secondary font's pitch and symbol set made the ASCII font's: sent after
// the macro is defined in the set-up.
std::string ShiftedAsciiFontSetUp(const PrintSettings& settings);
// The font of a macro defined anew ("/g", which selects nothing) given the
// ASCII font's ID: selected as the secondary font and shifted to and back,
// so that the primary font stays as it is; the secondary font's pitch and
// symbol set are the ASCII font's.
std::string ShiftedAsciiFontAnew(const PrintSettings& settings);

// Sends the set-up with plain writes (no operator retry). An error when a
// byte was refused: the bytes after it are not sent, and the caller ends
// the program with FatalError("can't initialize " + OutputName).
tv::Status SendPrinterSetup(PrinterOutput& printer, const PrintSettings& settings,
                            const std::string& line_spacing_command, bool fine = false);

// The ASCII font macro as sent: AsciiFontMacro, at 24 characters to the
// inch for pages at half size (NUP=2).
std::string AsciiFontMacroOf(const PrintSettings& settings);
// The lines per inch printed: LINESPACING, twice as many for pages at half
// size (NUP=2).
double LinesPerInchOf(const PrintSettings& settings);
// The line-spacing command for LinesPerInchOf.
std::string LineSpacingCommandOf(const PrintSettings& settings);

// The orientation of the soft fonts: the sheet's.
pcl::Orientation FontOrientation(const PrintSettings& settings);

// Sets AsciiTypeface (for "/g") and AsciiFontMacro with it.
void SetAsciiTypeface(PrintSettings& settings, char typeface);

}  // namespace tv::tolvane

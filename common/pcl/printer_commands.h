// The PCL printer commands that the programs send, spelled in one place:
// the set-up pieces, margins, copies, line spacing, the ASCII font macro,
// font selection, cursor moves and page control. Soft-font downloads are in
// soft_font.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tv::pcl {

inline constexpr std::string_view kReset =
    "\x1b"
    "E";
inline constexpr std::string_view kPortrait = "\x1b&l0O";
inline constexpr std::string_view kLandscape = "\x1b&l1O";
inline constexpr std::string_view kEndOfLineWrap = "\x1b&s0C";
inline constexpr std::string_view kDeleteAllSoftFonts = "\x1b*c0F";
inline constexpr std::string_view kRoman8SymbolSet = "\x1b(8U";
// Horizontal motion index 12/120 inch: 10 columns per inch.
inline constexpr std::string_view kTenColumnsPerInch = "\x1b&k12H";

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kCarriageReturn = "\r";
inline constexpr std::string_view kFormFeed = "\f";

// "\e&a#L": left margin at column # of the current column width (the
// horizontal motion index), which the selection of a font sets to the
// font's own pitch: 25 dots for the 12-cpi ASCII font.
std::string LeftMarginCommand(unsigned columns);
// "\e&k12H\e&a#L": left margin # tenths of an inch in, whatever font was
// selected before: the column width is set to 10 per inch first.
std::string TenthLeftMarginCommand(unsigned columns);
// The left margin sent between jobs: TenthLeftMarginCommand, then the ASCII
// font selected again ("\e&f1y2X"), which gives the column width back to
// the font; so /l# gives the margin that the set-up gives.
std::string JobLeftMarginCommand(unsigned columns);
// "\e&k0.4H\e&a#L": left margin # dots in (the column width set to one
// dot first); selecting a font gives the column width back to it.
std::string DotLeftMarginCommand(unsigned dots);
// "\e&l#X": # copies of each page.
std::string CopiesCommand(unsigned copies);
// "\e&l#f#E": text length in lines and top margin in lines.
std::string TextLengthCommand(unsigned lines, unsigned top_margin_lines);
// "\e*p#Y": vertical position # dots from the top of the page.
std::string VerticalPositionCommand(unsigned dots);
// "\e(#X": soft font # becomes the primary font.
std::string SelectSoftFontCommand(unsigned font_id);
// "\e)#X": soft font # becomes the secondary font.
std::string SelectSecondarySoftFontCommand(unsigned font_id);
// Shift out: the text that follows prints in the secondary font; shift in:
// in the primary font again.
inline constexpr char kShiftOut = '\x0e';
inline constexpr char kShiftIn = '\x0f';

// "\e*c#d6F": the font now printing (primary or secondary) becomes a
// temporary font with ID #, which selects it by that ID from then on
// ("\e(#X" or "\e)#X"). A reset deletes it.
std::string AssignFontIdCommand(unsigned font_id);
// "\e&a+#H": the cursor # decipoints (1/720 inch) to the right, whatever
// font is printing.
std::string RightMoveCommand(unsigned decipoints);
// "\e&k2G": a line feed also returns the carriage (and a form feed), so a
// line ends with one byte. A reset restores the default.
inline constexpr std::string_view kLineFeedEndsLines = "\x1b&k2G";
inline constexpr char kLineFeed = '\n';
// "\e)8U": Roman-8 for the secondary font.
inline constexpr std::string_view kSecondaryRoman8SymbolSet = "\x1b)8U";

// The reset and page set-up: reset, portrait (or landscape), line wrap, no
// soft fonts, Roman-8, then the left margin in tenths of an inch (10 columns
// per inch, then the margin) and the copies.
// With `page_size` (not 0) the page-size command for it comes first after the
// reset (it sets the logical page the rest of the set-up works on).
std::string PageSetupCommand(unsigned left_margin, unsigned copies, bool landscape = false,
                             int page_size = 0);
// ESC & l # A: the paper (2 Letter, 26 A4, ...).
std::string PageSizeCommand(int page_size);

// "\e&l" + v + "C" with v = 48 / lines_per_inch written with two decimals,
// rounded (4.8 gives "\e&l10.00C"): the vertical motion index in 48ths of
// an inch. A v that would need more than 8 digits before the point is
// written as 99999999.99, the largest distance that fits the 15 bytes of
// the command, so the command is always whole. lines_per_inch > 0 is the
// caller's.
std::string BuildLineSpacingCommand(double lines_per_inch);

// Printer macro 1 that makes the ASCII font the primary font: delete all
// macros, define macro 1 (fixed pitch, 12 per inch, upright, medium, the
// typeface), close the definition. Its 22nd byte is the typeface digit.
inline constexpr std::string_view kDefaultAsciiFontMacro = "\x1b&f6x1y0X\x1b(s0p12h0s0b3T\x1b&f1X";
inline constexpr size_t kMacroTypefaceIndex = 21;
inline constexpr char kCourierTypeface = '3';
inline constexpr char kLetterGothicTypeface = '6';
// The macro above with another typeface digit.
std::string AsciiFontMacro(char typeface);
// "\e&f1y2X": execute macro 1.
inline constexpr std::string_view kSelectAsciiFont = "\x1b&f1y2X";

}  // namespace tv::pcl

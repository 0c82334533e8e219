/*
 * Builds the printer set-up as one byte string from the settings and sends it in a single plain
 * write. Two settings shape nearly all of it: EVICTION chooses the shifted form, with its font
 * layout, blanks and extra commands, and NUP=2 halves the character width and doubles the lines
 * per inch. The small functions here each derive one such value, so the set-up and code that sends
 * parts of it later can agree.
 */
#include "tolvane/printer/printer_setup.h"

#include "common/pcl/soft_font.h"

namespace tv::tolvane {

std::string PageSetupString(const PrintSettings& settings) {
  // Without a sheet for the paper size, the code passed on is 0.
  const PaperSheet* paper = SheetOf(settings.PAPERSIZE);
  return pcl::PageSetupCommand(settings.LEFTMARGIN, settings.COPIES, SheetLandscape(settings),
                               paper != nullptr ? paper->pcl_code : 0);
}

std::string SoftFontDefinitions(const PrintSettings& settings, bool fine) {
  std::string bytes;
  const pcl::Orientation orientation = FontOrientation(settings);
  const bool shifted = ShiftedForm(settings);
  const unsigned space = shifted ? SpaceQuarterDots(settings, fine) : 0;
  const int fonts = SlotCache::FontCount(settings.HPSOFT, SlotLayoutOf(settings));
  // IDs start at 1, which leaves 0 to the ASCII font in the shifted form.
  for (unsigned id = 1; id <= static_cast<unsigned>(fonts); ++id) {
    bytes += fine ? pcl::FineFontDefinition(id, pcl::kSoftFontTypeface, orientation, space)
                  : pcl::FontDefinition(id, pcl::kSoftFontTypeface, orientation, space);
    if (shifted) bytes += pcl::BlankCharacterDownload(id, ' ', space, orientation);
  }
  return bytes;
}

bool ShiftedForm(const PrintSettings& settings) { return settings.EVICTION == Eviction::kFarthest; }

SlotLayout SlotLayoutOf(const PrintSettings& settings) {
  return ShiftedForm(settings) ? SlotLayout::kFontsOf188 : SlotLayout::kFontsOf94;
}

unsigned SpaceQuarterDots(const PrintSettings& settings, bool fine) {
  // 12 characters to the inch at 300 dpi: 25 dots; 24 at half size.
  const unsigned dots300 = settings.NUP == 2 ? 50 : 100;
  // A dot is four quarter-dots, so 25 dots make 100 and the 12.5 of half size make 50. A 600-dpi
  // font has twice the dots for the same width: 200 and 100.
  return fine ? 2 * dots300 : dots300;
}

unsigned SpaceDecipoints(const PrintSettings& settings) {
  // At half size a space is 12.5 dots, which a printer may round where it
  // adds up spaces; a move of many would then land elsewhere.
  return settings.NUP == 2 ? 0 : 60;
}

namespace {

// Roman-8 and the macro's font characteristics ("\e(s...T") for the
// secondary font.
std::string SecondaryAsciiFont(const PrintSettings& settings) {
  std::string bytes(pcl::kSecondaryRoman8SymbolSet);
  const std::string macro = AsciiFontMacroOf(settings);
  // Cuts the characteristics out of the macro and turns "(" into ")", the secondary font's form:
  // "\e(s0p12h0s0b3T" becomes "\e)s0p12h0s0b3T". A macro without such a sequence adds only the
  // symbol set.
  const size_t from = macro.find("\x1b(s");
  const size_t to = from == std::string::npos ? from : macro.find('T', from);
  if (to != std::string::npos) {
    std::string secondary = macro.substr(from, to + 1 - from);
    secondary[1] = ')';
    bytes += secondary;
  }
  return bytes;
}

}  // namespace

std::string ShiftedAsciiFontSetUp(const PrintSettings& settings) {
  // The font must be selected before the ID is assigned, since the ID goes to the font currently
  // in use.
  std::string bytes(pcl::kSelectAsciiFont);
  bytes += pcl::AssignFontIdCommand(kShiftedAsciiFontId);
  bytes += SecondaryAsciiFont(settings);
  return bytes;
}

std::string ShiftedAsciiFontAnew(const PrintSettings& settings) {
  std::string bytes = SecondaryAsciiFont(settings);
  bytes += pcl::kShiftOut;
  bytes += pcl::AssignFontIdCommand(kShiftedAsciiFontId);
  bytes += pcl::kShiftIn;
  return bytes;
}

std::string PrinterSetupBytes(const PrintSettings& settings,
                              const std::string& line_spacing_command, bool fine) {
  // The page set-up goes first because it begins with a printer reset, which would undo settings
  // and temporary fonts sent before it.
  std::string bytes = PageSetupString(settings);
  bytes += AsciiFontMacroOf(settings);
  bytes += line_spacing_command;
  bytes += SoftFontDefinitions(settings, fine);
  if (ShiftedForm(settings)) {
    bytes += ShiftedAsciiFontSetUp(settings);
    bytes += pcl::kLineFeedEndsLines;
  }
  return bytes;
}

tv::Status SendPrinterSetup(PrinterOutput& printer, const PrintSettings& settings,
                            const std::string& line_spacing_command, bool fine) {
  return printer.WritePlain(PrinterSetupBytes(settings, line_spacing_command, fine));
}

pcl::Orientation FontOrientation(const PrintSettings& settings) {
  return SheetLandscape(settings) ? pcl::Orientation::kLandscape : pcl::Orientation::kPortrait;
}

std::string AsciiFontMacroOf(const PrintSettings& settings) {
  std::string macro = settings.AsciiFontMacro;
  // Half size: 24 characters to the inch ("12h" becomes "24h").
  if (settings.NUP == 2) {
    // Only the two digits are replaced, so "0p12h0s" becomes "0p24h0s". A macro without "12h"
    // stays as it is.
    if (const size_t at = macro.find("12h"); at != std::string::npos) macro.replace(at, 2, "24");
  }
  return macro;
}

double LinesPerInchOf(const PrintSettings& settings) {
  // At half size, 4.8 lines per inch become 9.6.
  return settings.NUP == 2 ? settings.LINESPACING * 2 : settings.LINESPACING;
}

std::string LineSpacingCommandOf(const PrintSettings& settings) {
  return BuildLineSpacingCommand(LinesPerInchOf(settings));
}

void SetAsciiTypeface(PrintSettings& settings, char typeface) {
  settings.AsciiTypeface = typeface;
  settings.AsciiFontMacro = pcl::AsciiFontMacro(typeface);
}

}  // namespace tv::tolvane

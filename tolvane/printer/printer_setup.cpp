#include "tolvane/printer/printer_setup.h"

#include "common/pcl/soft_font.h"

namespace tv::tolvane {

std::string PageSetupString(const PrintSettings& settings) {
  const PaperSheet* paper = SheetOf(settings.PAPERSIZE);
  return pcl::PageSetupCommand(settings.LEFTMARGIN, settings.COPIES, SheetLandscape(settings),
                               paper != nullptr ? paper->pcl_code : 0);
}

std::string SoftFontDefinitions(const PrintSettings& settings, bool fine) {
  std::string bytes;
  for (unsigned id = 1; id <= settings.HPSOFT; ++id) {
    bytes += fine ? pcl::FineFontDefinition(id, pcl::kSoftFontTypeface, FontOrientation(settings))
                  : pcl::FontDefinition(id, pcl::kSoftFontTypeface, FontOrientation(settings));
  }
  return bytes;
}

std::string PrinterSetupBytes(const PrintSettings& settings,
                              const std::string& line_spacing_command, bool fine) {
  std::string bytes = PageSetupString(settings);
  bytes += AsciiFontMacroOf(settings);
  bytes += line_spacing_command;
  bytes += SoftFontDefinitions(settings, fine);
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
    if (const size_t at = macro.find("12h"); at != std::string::npos) macro.replace(at, 2, "24");
  }
  return macro;
}

double LinesPerInchOf(const PrintSettings& settings) {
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

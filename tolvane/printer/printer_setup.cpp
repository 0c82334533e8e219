#include "tolvane/printer/printer_setup.h"

#include "common/pcl/soft_font.h"

namespace tolvane {

std::string PageSetupString(const PrintSettings& settings) {
  const PaperSpec* paper = SpecOf(settings.PAPERSIZE);
  return pcl::PageSetupCommand(settings.LEFTMARGIN, settings.COPIES,
                               settings.ORIENTATION == Orientation::kLandscape,
                               paper != nullptr ? paper->pcl_code : 0);
}

std::string SoftFontDefinitions(const PrintSettings& settings, bool fine) {
  std::string bytes;
  for (unsigned id = 1; id <= settings.HPSOFT; ++id) {
    bytes += fine ? pcl::FineFontDefinition(id)
                  : pcl::FontDefinition(id, pcl::kSoftFontTypeface, FontOrientation(settings));
  }
  return bytes;
}

std::string PrinterSetupBytes(const PrintSettings& settings,
                              const std::string& line_spacing_command, bool fine) {
  std::string bytes = PageSetupString(settings);
  bytes += settings.AsciiFontMacro;
  bytes += line_spacing_command;
  bytes += SoftFontDefinitions(settings, fine);
  return bytes;
}

bool SendPrinterSetup(PrinterOutput& printer, const PrintSettings& settings,
                      const std::string& line_spacing_command, bool fine) {
  return printer.WritePlain(PrinterSetupBytes(settings, line_spacing_command, fine));
}

pcl::Orientation FontOrientation(const PrintSettings& settings) {
  return settings.ORIENTATION == Orientation::kLandscape ? pcl::Orientation::kLandscape
                                                         : pcl::Orientation::kPortrait;
}

void SetAsciiTypeface(PrintSettings& settings, char typeface) {
  settings.AsciiTypeface = typeface;
  settings.AsciiFontMacro = pcl::AsciiFontMacro(typeface);
}

}  // namespace tolvane

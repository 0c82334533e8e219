#include "tolvane/printer/printer_setup.h"

#include "common/pcl/soft_font.h"

namespace tolvane {

std::string PageSetupString(const PrintSettings& settings) {
  return pcl::PageSetupCommand(settings.LEFTMARGIN, settings.COPIES,
                               settings.ORIENTATION == Orientation::kLandscape);
}

std::string PrinterSetupBytes(const PrintSettings& settings,
                              const std::string& line_spacing_command) {
  std::string bytes = PageSetupString(settings);
  bytes += settings.AsciiFontMacro;
  bytes += line_spacing_command;
  const pcl::Orientation fonts = FontOrientation(settings);
  for (unsigned id = 1; id <= settings.HPSOFT; ++id) {
    bytes += pcl::FontDefinition(id, pcl::kSoftFontTypeface, fonts);
  }
  return bytes;
}

bool SendPrinterSetup(PrinterOutput& printer, const PrintSettings& settings,
                      const std::string& line_spacing_command) {
  return printer.WritePlain(PrinterSetupBytes(settings, line_spacing_command));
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

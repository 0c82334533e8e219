#include "tolvane/printer/printer_setup.h"

#include <cmath>
#include <cstdio>

#include "common/pcl_formats.h"

namespace tolvane {

std::string BuildLineSpacingCommand(double linespacing) {
  constexpr double kLargest = 99999999.99;
  double v = 48.0 / linespacing;
  // Also catches an infinite or undefined quotient.
  if (!(v < 99999999.995)) v = kLargest;
  if (v < 0) v = 0;  // LINESPACING > 0 is the caller's; never a sign here
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string command = "\x1b&l";
  command += text;
  command += 'C';
  return command.substr(0, 15);
}

std::string LeftMarginCommand(uint8_t left_margin) {
  return "\x1b&a" + std::to_string(left_margin) + "L";
}

std::string CopiesCommand(uint8_t copies) { return "\x1b&l" + std::to_string(copies) + "X"; }

std::string PageSetupString(const PrintSettings& settings) {
  return "\x1b"
         "E\x1b&l0O\x1b&s0C\x1b*c0F\x1b(8U\x1b&k12H" +
         LeftMarginCommand(settings.LEFTMARGIN) + CopiesCommand(settings.COPIES);
}

std::string PrinterSetupBytes(const PrintSettings& settings,
                              const std::string& line_spacing_command) {
  std::string bytes = PageSetupString(settings);
  bytes += settings.AsciiFontMacro;
  bytes += line_spacing_command;
  for (unsigned id = 1; id <= settings.HPSOFT; ++id) {
    bytes += tv::FontIdCommand(id);
    bytes += tv::kFontHeaderCommand;
    bytes.append(reinterpret_cast<const char*>(tv::kSoftFontHeader.data()),
                 tv::kSoftFontHeader.size());
  }
  return bytes;
}

bool SendPrinterSetup(PrinterOutput& printer, const PrintSettings& settings,
                      const std::string& line_spacing_command) {
  return printer.WritePlain(PrinterSetupBytes(settings, line_spacing_command));
}

void SetAsciiTypeface(PrintSettings& settings, char typeface) {
  settings.AsciiTypeface = typeface;
  if (settings.AsciiFontMacro.size() > static_cast<size_t>(kMacroTypefaceIndex)) {
    settings.AsciiFontMacro[kMacroTypefaceIndex] = typeface;
  }
}

}  // namespace tolvane

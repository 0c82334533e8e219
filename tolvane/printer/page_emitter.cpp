#include "tolvane/printer/page_emitter.h"

#include "common/check.h"
#include "common/pcl/printer_commands.h"

namespace tolvane {

std::string PageNumberLine(uint64_t page_number, std::string_view file_name,
                           const PrintSettings& settings) {
  std::string text = std::to_string(page_number);
  if (settings.FILENAME) {
    text += " - ";
    text += file_name;
  }
  const size_t width = settings.LINEWIDTH;
  size_t spaces = 0;
  if (text.size() < width) {
    switch (settings.PAGEPOS) {
      case 2:
      case 5:
        spaces = (width - text.size()) / 2;
        break;
      case 3:
      case 6:
        spaces = width - text.size();
        break;
      default:
        break;
    }
  }
  std::string line(spaces, ' ');
  line += text;
  if (line.size() > 255) line.resize(255);
  return line;
}

void EmitPage(const EmitPageContext& c) {
  const PrintSettings& s = c.settings;
  PrinterOutput& out = c.printer;
  const ResidentMap& resident = c.cache.resident_map();
  const bool number_above = s.PAGENUM && s.PAGEPOS >= 4 && s.PAGEPOS <= 6;
  const bool number_below = s.PAGENUM && s.PAGEPOS >= 1 && s.PAGEPOS <= 3;

  out.SendToPrinter(pcl::VerticalPositionCommand(s.TOPMARGIN));
  int last_soft_font = 0;

  if (number_above) {
    out.SelectAsciiFont();
    out.SendToPrinter(PageNumberLine(c.page_number, c.file_name, s));
    out.SendLineEnd();
    out.SendLineEnd();
  }

  for (int n = 1; n <= c.page.PageSize(); ++n) {
    const std::span<const uint8_t> line = c.page.Line(n);
    size_t j = 0;
    while (j < line.size()) {
      const uint8_t b = line[j];
      if (b <= 0xA0) {
        out.SelectAsciiFont();
        out.SendByte(b);
        ++j;
        continue;
      }
      if (j + 1 >= line.size()) break;  // never: lines hold whole codes
      const GbCode line_code = MakeGbCode(b, line[j + 1]);
      TV_CHECK(IsTableGbCode(line_code), "a line holds whole codes");
      const GlyphKey code = c.list.KeyOf(line_code);
      TV_CHECK(code < resident.size() && resident.IsResident(code),
               "a character printed is in the printer");
      const FontSlot slot = resident[code];
      if (out.AsciiSelected() || slot.font_id != last_soft_font) {
        out.SendToPrinter(pcl::SelectSoftFontCommand(slot.font_id));
        last_soft_font = slot.font_id;
        out.ClearAsciiSelected();
      }
      out.SendByte(slot.char_code);
      uint32_t& uses = c.pending[code];
      // The pre-scan counted every use; a counter already at 0 is left
      // there rather than wrapped around.
      if (uses > 0 && --uses == 0) c.cache.NoteLastUse(code);
      j += 2;
    }
    out.SendLineEnd();
  }

  if (number_below) {
    out.SendLineEnd();
    out.SelectAsciiFont();
    out.SendToPrinter(PageNumberLine(c.page_number, c.file_name, s));
    out.SendToPrinter(pcl::kCarriageReturn);
  }
  out.SendToPrinter(pcl::kFormFeed);
  out.Flush();

  // No pause for a page that went to a printer that is gone: it is sent
  // again first.
  if (s.PAUSE && c.pause && !out.GivenUp() && !out.PageLost() && !c.op.PauseAfterPage()) {
    c.pause = false;
  }
}

}  // namespace tolvane

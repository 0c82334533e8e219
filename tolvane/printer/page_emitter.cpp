#include "tolvane/printer/page_emitter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/check.h"
#include "common/pcl/printer_commands.h"
#include "tolvane/printer/page_glyphs.h"
#include "tolvane/printer/printer_setup.h"
#include "tolvane/printer/shifted_lines.h"

namespace tv::tolvane {
namespace {

// The selection commands of every soft font ID as the primary font, made
// once: a line appends them by copying, not by
// formatting the number again for each character. Each is copied as one
// word of kCopied bytes, so the line's buffer has that many bytes of room
// beyond what it keeps.
struct SoftFontSelections {
  static constexpr size_t kCopied = 8;
  struct Command {
    std::array<char, kCopied> bytes;
    uint8_t size;
  };
  std::array<Command, 256> primary{};
  size_t longest = 0;

  SoftFontSelections() {
    for (unsigned id = 0; id < primary.size(); ++id) {
      Make(pcl::SelectSoftFontCommand(id), primary[id]);
    }
  }
  void Make(const std::string& command, Command& made) {
    TV_CHECK(command.size() <= made.bytes.size(), "a soft font selection fits");
    std::memcpy(made.bytes.data(), command.data(), command.size());
    made.size = static_cast<uint8_t>(command.size());
    longest = std::max(longest, command.size());
  }
};

const SoftFontSelections& Selections() {
  static const SoftFontSelections selections;
  return selections;
}

// The buffer a page's lines are put together in, kept from page to page.
std::string& LinesBuffer() {
  static thread_local std::string bytes;
  return bytes;
}

// The entries a page of GbCodes is emitted from, kept from page to page
// (empty between pages).
PageGlyphs& GlyphsOfPage() {
  static thread_local PageGlyphs glyphs;
  return glyphs;
}

// What one line of the page costs at most: each byte after the longest
// command that may come before it, with a byte to spare, then the line end;
// and the room a selection's copy writes past its end.
size_t LineBytesBound(const SoftFontSelections& selections, size_t line_bytes) {
  const size_t per_byte = 2 + std::max(selections.longest, pcl::kSelectAsciiFont.size());
  return line_bytes * per_byte + pcl::kLineEnd.size() + SoftFontSelections::kCopied;
}

// The tables a line's emission reads.
struct LineTables {
  const SoftFontSelections& selections;
  const FontSlot* slots;
  size_t glyphs;
  uint32_t* pending;
  PageCodeList::LineKeys keys_of;
  SlotCache& cache;
};

// The fonts the printer has selected as the text goes: whether the primary
// font is the ASCII font, else which soft font it is.
struct SelectedFonts {
  bool ascii = false;
  int primary_soft_font = 0;
};

// A line's text: the ASCII bytes in the ASCII font, each character as its
// slot's code in its soft font, with a selection where the font changes;
// counts down the pending uses (NoteLastUse at a last use). A soft font is
// selected as the primary font, and the ASCII font again after it by the
// ASCII font macro (EVICTION=FARTHEST prints its lines in the shifted form
// instead, shifted_lines.h). Returns the end of the bytes written at `at`,
// which has room for LineBytesBound(line.size()).
template <bool kGlyphRefs>
char* EmitLine(const LineTables& t, std::span<const uint8_t> line, char* at, SelectedFonts& f) {
  const uint8_t* j = line.data();
  const uint8_t* const end = j + line.size();
  while (j < end) {
    const uint8_t b = *j;
    if (b <= 0xA0) {
      if (!f.ascii) {
        std::memcpy(at, pcl::kSelectAsciiFont.data(), pcl::kSelectAsciiFont.size());
        at += pcl::kSelectAsciiFont.size();
        f.ascii = true;
      }
      *at++ = static_cast<char>(b);
      ++j;
      continue;
    }
    if (end - j < 2) break;  // never: lines hold whole codes
    GlyphKey key;
    if constexpr (kGlyphRefs) {
      key = t.keys_of.Of(b, j[1]);
    } else {
      const GbCode code = MakeGbCode(b, j[1]);
      TV_CHECK(IsTableGbCode(code), "a line holds whole codes");
      key = GbGlyphKey(code);
    }
    TV_CHECK(key < t.glyphs && t.slots[key].font_id != 0, "a character printed is in the printer");
    const FontSlot slot = t.slots[key];
    if (f.ascii || slot.font_id != f.primary_soft_font) {
      const SoftFontSelections::Command& select = t.selections.primary[slot.font_id];
      std::memcpy(at, select.bytes.data(), SoftFontSelections::kCopied);
      at += select.size;
      f.primary_soft_font = slot.font_id;
      f.ascii = false;
    }
    *at++ = static_cast<char>(slot.char_code);
    uint32_t& uses = t.pending[key];
    // The pre-scan counted every use printed; one more would be a miscount.
    TV_CHECK(uses > 0, "a character printed has a use counted");
    if (--uses == 0) t.cache.NoteLastUse(key);
    j += 2;
  }
  std::memcpy(at, pcl::kLineEnd.data(), pcl::kLineEnd.size());
  return at + pcl::kLineEnd.size();
}

// The same for the default order on a page of GbCodes, reading each
// character's slot and uses left in one entry of `glyphs` (loaded for the
// page, which proved every listed code resident and counted): runs of
// ASCII bytes are copied a word at a time, and a character's only test is
// whether its font is the one selected. A code the page did not list reads
// font 0, which is never the one selected.
char* EmitGbLine(const SoftFontSelections& selections, PageGlyphs& glyphs, SlotCache& cache,
                 std::span<const uint8_t> line, char* at, SelectedFonts& f) {
  // The font selected: a soft font ID, kAscii, or kUnknown (none yet).
  constexpr int kAscii = -2, kUnknown = -1;
  int selected = f.ascii ? kAscii : f.primary_soft_font != 0 ? f.primary_soft_font : kUnknown;
  PageGlyphs::Entry* const entries = glyphs.entries();
  const uint8_t* j = line.data();
  const uint8_t* const end = j + line.size();
  while (j < end) {
    if (*j <= 0xA0) {
      if (selected != kAscii) {
        std::memcpy(at, pcl::kSelectAsciiFont.data(), pcl::kSelectAsciiFont.size());
        at += pcl::kSelectAsciiFont.size();
        selected = kAscii;
      }
      // Eight bytes at a time up to the first one of 0x80 or above, then
      // byte by byte to the next character (and at the line's end).
      while (end - j >= 8) {
        uint64_t word;
        std::memcpy(&word, j, 8);
        std::memcpy(at, &word, 8);
        const uint64_t high = word & 0x8080808080808080u;
        if (high == 0) {
          at += 8;
          j += 8;
          continue;
        }
        const int below = (std::endian::native == std::endian::little ? std::countr_zero(high)
                                                                      : std::countl_zero(high)) /
                          8;
        at += below;
        j += below;
        break;
      }
      while (j < end && *j <= 0xA0) *at++ = static_cast<char>(*j++);
      continue;
    }
    if (end - j < 2) break;  // never: lines hold whole codes
    PageGlyphs::Entry& entry = entries[PageGlyphs::IndexOf(j[0], j[1])];
    const PageGlyphs::Entry glyph = entry;
    if (glyph.font_id != selected) {
      TV_CHECK(glyph.font_id != 0, "a character printed is in the printer");
      const SoftFontSelections::Command& select = selections.primary[glyph.font_id];
      std::memcpy(at, select.bytes.data(), SoftFontSelections::kCopied);
      at += select.size;
      selected = glyph.font_id;
      f.primary_soft_font = glyph.font_id;
    }
    *at++ = static_cast<char>(glyph.char_code);
    if (glyph.uses_left <= 1) [[unlikely]] {
      // The pre-scan counted every use printed; one more would be a miscount.
      TV_CHECK(glyph.uses_left == 1, "a character printed has a use counted");
      cache.NoteLastUse(GbGlyphKey(MakeGbCode(j[0], j[1])));
    }
    entry.uses_left = static_cast<uint16_t>(glyph.uses_left - 1);
    j += 2;
  }
  f.ascii = selected == kAscii;
  std::memcpy(at, pcl::kLineEnd.data(), pcl::kLineEnd.size());
  return at + pcl::kLineEnd.size();
}

char* EmitLineOf(const PageCodeList& list, const LineTables& t, std::span<const uint8_t> line,
                 char* at, SelectedFonts& f) {
  return list.glyph_refs ? EmitLine<true>(t, line, at, f) : EmitLine<false>(t, line, at, f);
}

}  // namespace

namespace {

// `text` placed by PAGEPOS in a line of LINEWIDTH bytes; at most 255 bytes.
std::string PlacedNumberLine(const std::string& text, const PrintSettings& settings) {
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

}  // namespace

std::string PageNumberLine(uint64_t page_number, std::string_view file_name,
                           const PrintSettings& settings) {
  std::string text = std::to_string(page_number);
  if (settings.FILENAME) {
    text += " - ";
    text += file_name;
  }
  return PlacedNumberLine(text, settings);
}

std::string PageNumberLineWithTitle(uint64_t page_number, std::string_view title,
                                    const PrintSettings& settings) {
  std::string text = std::to_string(page_number) + " - ";
  // Cut to the line, never inside a glyph's two bytes.
  const size_t width = settings.LINEWIDTH;
  for (size_t i = 0; i < title.size();) {
    const size_t n = static_cast<uint8_t>(title[i]) > 0xA0 ? 2 : 1;
    if (text.size() + n > width || i + n > title.size()) break;
    text.append(title.substr(i, n));
    i += n;
  }
  if (text.size() > width) text.resize(width);  // the number alone fills the line
  return PlacedNumberLine(text, settings);
}

namespace {

// A line of ASCII bytes and the page's codes of glyphs that the download
// pass sent but the pre-scan did not count (a title, a header).
void EmitTitledLine(const EmitPageContext& c, std::string_view line, int& last_soft_font) {
  PrinterOutput& out = c.printer;
  const ResidentMap& resident = c.cache.resident_map();
  for (size_t j = 0; j < line.size(); ++j) {
    const auto b = static_cast<uint8_t>(line[j]);
    if (b <= 0xA0 || j + 1 == line.size()) {
      out.SelectAsciiFont();
      out.SendByte(b <= 0xA0 ? b : '?');
      continue;
    }
    const GlyphKey code = c.list.KeyOfLine(b, static_cast<uint8_t>(line[++j]));
    TV_CHECK(code < resident.size() && resident.IsResident(code),
             "a character of the title is in the printer");
    const FontSlot slot = resident[code];
    if (out.AsciiSelected() || slot.font_id != last_soft_font) {
      out.SendToPrinter(pcl::SelectSoftFontCommand(slot.font_id));
      last_soft_font = slot.font_id;
      out.ClearAsciiSelected();
    }
    out.SendByte(slot.char_code);
  }
}

// The page-number line: with a title, in the ASCII font and the glyphs of
// the page (the download pass sent them; the pre-scan did not count them,
// so no pending use is counted down); else all in the ASCII font.
void EmitNumberLine(const EmitPageContext& c, int& last_soft_font) {
  PrinterOutput& out = c.printer;
  if (c.title == nullptr) {
    out.SelectAsciiFont();
    out.SendToPrinter(PageNumberLine(c.page_number, c.file_name, c.settings));
    return;
  }
  EmitTitledLine(c, PageNumberLineWithTitle(c.page_number, *c.title, c.settings), last_soft_font);
}

}  // namespace

HalfPagePlace PlaceHalfPage(const PrintSettings& s, int half) {
  // The paper in dots (Letter without a paper size) and where its logical
  // page starts; PCL's top margin is 150 dots.
  const PaperSheet& paper = SheetOrLetter(s.PAPERSIZE);
  const double portrait_offset = LogicalPageOffset(paper, false);
  const double landscape_offset = LogicalPageOffset(paper, true);
  const bool landscape_pages = s.ORIENTATION == Orientation::kLandscape;
  const double page_w = landscape_pages ? paper.height_dots : paper.width_dots;
  const double page_h = landscape_pages ? paper.width_dots : paper.height_dots;
  const double page_offset = landscape_pages ? landscape_offset : portrait_offset;
  const double sheet_offset = landscape_pages ? portrait_offset : landscape_offset;
  const double sheet_w = page_h, sheet_h = page_w;
  const double i = half - 1;
  double x0, y0;          // the half-size page's corner on the sheet
  if (landscape_pages) {  // one above the other
    x0 = (sheet_w - page_w / 2) / 2;
    y0 = i * sheet_h / 2 + (sheet_h / 2 - page_h / 2) / 2;
  } else {  // side by side
    x0 = i * sheet_w / 2 + (sheet_w / 2 - page_w / 2) / 2;
    y0 = (sheet_h - page_h / 2) / 2;
  }
  const double left = x0 + (page_offset + 30.0 * s.LEFTMARGIN) / 2 - sheet_offset;
  const double top = y0 + (150.0 + s.TOPMARGIN) / 2 - 150;
  return {static_cast<unsigned>(std::max(0.0, std::round(left))),
          static_cast<unsigned>(std::max(0.0, std::round(top)))};
}

namespace {

// How many columns of the ASCII font's width a line may take from its left
// margin before the printer wraps it at the right edge of the logical page
// (a dot short of it). With the printer's own paper size,
// the narrower of Letter and A4.
size_t ColumnsBeforeWrap(const PrintSettings& s, int sheet_half) {
  const bool landscape_sheet = SheetLandscape(s);
  auto logical_width = [&](PaperSize size) {
    const PaperSheet& paper = *SheetOf(size);
    const int across = landscape_sheet ? paper.height_dots : paper.width_dots;
    return across - 2 * LogicalPageOffset(paper, landscape_sheet);
  };
  const int width = s.PAPERSIZE == PaperSize::kUnset
                        ? std::min(logical_width(PaperSize::kLetter), logical_width(PaperSize::kA4))
                        : logical_width(s.PAPERSIZE);
  const double left =
      sheet_half != 0 ? PlaceHalfPage(s, sheet_half).left_margin : 30.0 * s.LEFTMARGIN;
  // At half size a character of 12.5 dots may advance 13 where the printer
  // rounds it to its dots.
  const double column = s.NUP == 2 ? 13.0 : 25.0;
  const double room = width - 1 - left;
  return room > 0 ? static_cast<size_t>(room / column) : 0;
}

}  // namespace

tv::Status EmitPage(const EmitPageContext& c) {
  const PrintSettings& s = c.settings;
  PrinterOutput& out = c.printer;
  const ResidentMap& resident = c.cache.resident_map();
  const bool number_above = s.PAGENUM && s.PAGEPOS >= 4 && s.PAGEPOS <= 6;
  const bool number_below = s.PAGENUM && s.PAGEPOS >= 1 && s.PAGEPOS <= 3;

  unsigned first_line = s.TOPMARGIN;
  if (c.sheet_half != 0) {
    const HalfPagePlace place = PlaceHalfPage(s, c.sheet_half);
    out.SendToPrinter(pcl::DotLeftMarginCommand(place.left_margin));
    out.SendToPrinter(pcl::kSelectAsciiFont);
    out.SetAsciiSelected(true);
    out.SendToPrinter(pcl::kCarriageReturn);
    first_line = place.first_line;
  }
  int last_soft_font = 0;
  if (c.header != nullptr) {
    // A line above the first line of text (at the top margin's top when
    // the margin holds no line), which stays where it is.
    const double line = std::min(300.0 / LinesPerInchOf(s), 65535.0);
    const unsigned up = static_cast<unsigned>(std::lround(line));
    out.SendToPrinter(pcl::VerticalPositionCommand(first_line > up ? first_line - up : 0));
    EmitTitledLine(c, *c.header, last_soft_font);
    out.SendToPrinter(pcl::kCarriageReturn);
  }
  out.SendToPrinter(pcl::VerticalPositionCommand(first_line));

  if (number_above) {
    EmitNumberLine(c, last_soft_font);
    out.SendLineEnd();
    out.SendLineEnd();
  }

  // The page's lines are put together here and handed over whole. Whether
  // the ASCII font is selected is followed here too, and given back to the
  // printer output at the end. The tables the loop reads are held here: the
  // bytes it writes could otherwise be taken to change them.
  const size_t glyphs = resident.size();
  const LineTables tables{Selections(),
                          glyphs > 0 ? &resident[GlyphKey(0)] : nullptr,
                          glyphs,
                          c.pending.size() > 0 ? &c.pending[GlyphKey(0)] : nullptr,
                          c.list.KeysOfLines(),
                          c.cache};
  std::string& bytes = LinesBuffer();
  size_t used = 0;
  // EVICTION=FARTHEST, the order that sends the fewest bytes, prints its
  // lines in the shifted form too. Its lines end shifted in, and each page
  // chooses the secondary font anew (a new printer holds none).
  if (ShiftedForm(s)) {
    int primary = out.AsciiSelected() ? static_cast<int>(kShiftedAsciiFontId)
                                      : (last_soft_font > 0 ? last_soft_font : kUnknownFont);
    const std::string macro = AsciiFontMacroOf(s);
    const std::string anew =
        out.AsciiFontIdMacro() == macro ? std::string() : ShiftedAsciiFontAnew(s);
    bool gave_anew = false;
    used =
        WriteShiftedLines({c.page, c.list.KeysOfLines(), tables.slots, glyphs, tables.pending,
                           c.cache, SpaceDecipoints(s), ColumnsBeforeWrap(s, c.sheet_half), anew},
                          bytes, primary, gave_anew);
    if (gave_anew) out.SetAsciiFontIdMacro(macro);
    out.SendToPrinter(std::string_view(bytes.data(), used));
    out.SetAsciiSelected(primary == static_cast<int>(kShiftedAsciiFontId));
    last_soft_font = primary > 0 ? primary : 0;
  } else {
    SelectedFonts fonts{out.AsciiSelected(), last_soft_font};
    // The default order on a page of GbCodes reads the page's own entries.
    PageGlyphs* const glyphs_of_page = !c.list.glyph_refs ? &GlyphsOfPage() : nullptr;
    if (glyphs_of_page != nullptr) glyphs_of_page->Load(c.list, resident, c.pending);
    for (int n = 1; n <= c.page.PageSize(); ++n) {
      const std::span<const uint8_t> line = c.page.Line(n);
      const size_t bound = used + LineBytesBound(tables.selections, line.size());
      if (bytes.size() < bound) bytes.resize(std::max(bound, 2 * bytes.size()));
      char* const start = bytes.data() + used;
      char* const at = glyphs_of_page != nullptr ? EmitGbLine(tables.selections, *glyphs_of_page,
                                                              c.cache, line, start, fonts)
                                                 : EmitLineOf(c.list, tables, line, start, fonts);
      used += static_cast<size_t>(at - start);
    }
    if (glyphs_of_page != nullptr) glyphs_of_page->Unload(c.list, c.pending);
    out.SendToPrinter(std::string_view(bytes.data(), used));
    out.SetAsciiSelected(fonts.ascii);
    last_soft_font = fonts.primary_soft_font;
  }

  if (number_below) {
    out.SendLineEnd();
    EmitNumberLine(c, last_soft_font);
    out.SendToPrinter(pcl::kCarriageReturn);
  }
  // The first page of a sheet of two leaves the sheet in the printer.
  const bool sheet_ends = c.sheet_half != 1;
  if (sheet_ends) out.SendToPrinter(pcl::kFormFeed);
  out.Flush();

  // No pause for a page that went to a printer that is gone: it is sent
  // again first.
  if (sheet_ends && s.PAUSE && c.pause && out.Sending() && !out.PageLost()) {
    switch (c.op.PauseAfterPage()) {
      case PauseReply::kPauseAgain:
        break;
      case PauseReply::kNoMorePauses:
        c.pause = false;
        break;
      case PauseReply::kStop:
        return StoppedError();
    }
  }
  return {};
}

}  // namespace tv::tolvane

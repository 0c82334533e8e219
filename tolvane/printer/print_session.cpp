#include "tolvane/printer/print_session.h"

#include <utility>

#include "common/check.h"
#include "tolvane/core/reader_options.h"
#include "tolvane/printer/printer_setup.h"

namespace tv::tolvane {

PrintSession::PrintSession(PrintSettings& settings, PrinterOperator& op, PrintProgress& progress)
    : settings_(settings), op_(op), progress_(progress) {
  RecreateLines();
  list_.Create(static_cast<uint16_t>(settings_.HPSOFT * 94));
  cache_.Create(settings_.HPSOFT, kGbTableSize, SlotLayoutOf(settings_));
}

PrintSession::~PrintSession() = default;

tv::Expected<std::unique_ptr<PrintSession>> PrintSession::Start(
    PrintSettings& settings, std::unique_ptr<tv::printer_port::PrinterPort> port,
    PrinterOperator& op, PrintProgress& progress) {
  auto session = std::make_unique<PrintSession>(settings, op, progress);
  if (const tv::Expected<FontFileCheck> font = session->OpenFont(); !font) return font.failure();
  if (tv::Status connected = session->Connect(std::move(port)); !connected) {
    return connected.failure();
  }
  return session;
}

tv::Expected<FontFileCheck> PrintSession::OpenFont(std::string_view path) {
  font_.Close();
  PrintSettings to_open = settings_;
  if (!path.empty()) to_open.FontFileName = std::string(path);
  const tv::Expected<FontFileCheck> check = font_.OpenFontFile(to_open);
  if (!check) return check;
  settings_.HZSKIP = check->hz_skip;
  font_.SetCompressedDownloads(settings_.COMPRESS);
  font_.SetDownloadOrientation(FontOrientation(settings_));
  font_.SetResolution(settings_.RESOLUTION);
  // A font file of another resolution than the soft fonts were defined
  // for ("/z"): defined again, empty (the slot cache below forgets them).
  if (printer_ && font_.PrintsFine() != fine_fonts_) {
    fine_fonts_ = font_.PrintsFine();
    printer_->SendToPrinter(SoftFontDefinitions(settings_, fine_fonts_));
  }
  font_.SetSmallDownloads(settings_.NUP == 2);
  // The tables keyed by glyph, sized from the font file; with a Unicode
  // font file the readers look characters up in its map.
  const size_t glyphs = font_.GlyphKeyCount();
  read_.unicode.glyphs = font_.glyph_map();
  pending_.Resize(glyphs);
  future_.SetGlyphCount(glyphs);
  cache_.Create(settings_.HPSOFT, glyphs, SlotLayoutOf(settings_));
  return check;
}

tv::Status PrintSession::Connect(std::unique_ptr<tv::printer_port::PrinterPort> port) {
  TV_CHECK(printer_ == nullptr, "a session connects once");
  printer_ = std::make_unique<PrinterOutput>(std::move(port), op_);
  // A network printer that comes back after a lost connection is a new
  // printer: it gets the set-up again, with the settings as they then are.
  fine_fonts_ = font_.PrintsFine();
  printer_->SetPrinterSetUp([this] {
    printer_->SetAsciiFontIdMacro(AsciiFontMacroOf(settings_));
    return PrinterSetupBytes(settings_, LineSpacingCommandOf(settings_), fine_fonts_);
  });
  printer_->SetAsciiFontIdMacro(AsciiFontMacroOf(settings_));
  page_printer_ = std::make_unique<SoftFontPagePrinter>(SoftFontPagePrinter::Parts{
      settings_, page_, list_, cache_, pending_, font_, *printer_, op_, progress_});
  if (settings_.PJL) {
    tv::printer_port::PjlJob job;
    // A job of 600-dpi soft fonts sets the printer to 600 dpi for the job;
    // one of 300-dpi fonts leaves the printer's own resolution alone.
    if (fine_fonts_) job.resolution = 600;
    printer_->UsePjl(job, settings_.COPIES);
    // In one write with the set-up, as a new connection gets them.
    return printer_->WritePlain(
        tv::printer_port::PjlJobStart(job) +
        PrinterSetupBytes(settings_, LineSpacingCommandOf(settings_), fine_fonts_));
  }
  return SendPrinterSetup(*printer_, settings_, LineSpacingCommandOf(settings_), fine_fonts_);
}

void PrintSession::RecreateLines() { page_.Create(settings_.PAGESIZE, settings_.LINEWIDTH); }

tv::Expected<uint64_t> PrintSession::PrintDocument(std::string_view file_name) {
  return PrintDocument(file_name, page_printer());
}

tv::Expected<uint64_t> PrintSession::PrintDocument(std::string_view file_name,
                                                   PagePrinter& printer) {
  read_.options = ReaderOptionsOf(settings_);
  const bool farthest = settings_.EVICTION == Eviction::kFarthest;
  cache_.UseFarthestEviction(farthest ? &future_ : nullptr);
  Document doc{read_,
               SelectPageReader(read_.options.encoding, read_.unicode.glyphs != nullptr),
               PageRangeOf(settings_),
               pending_,
               farthest ? &future_ : nullptr,
               settings_.PAUSE};
  return tolvane::PrintDocument(doc, printer, progress_, file_name);
}

PagePrinter& PrintSession::page_printer() {
  TV_CHECK(page_printer_ != nullptr, "the session is connected");
  return *page_printer_;
}

PrinterOutput& PrintSession::printer() {
  TV_CHECK(printer_ != nullptr, "the session is connected");
  return *printer_;
}

uint64_t PrintSession::FirstPageNotPrinted() {
  return page_printer_ ? page_printer_->FirstPageNotPrinted() : 0;
}

void PrintSession::DeliverPending(bool at_once) {
  if (printer_) printer_->DeliverPending(at_once);
}

tv::Status PrintSession::Close() { return printer_ ? printer_->Close() : tv::Status{}; }

}  // namespace tv::tolvane

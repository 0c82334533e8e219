#include "tolvane/driver/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/devctl/device_control.h"
#include "common/platform/files.h"
#include "common/platform/program_exit.h"
#include "tolvane/driver/config_file.h"
#include "tolvane/printer/page_emitter.h"
#include "tolvane/printer/printer_setup.h"

namespace tolvane {

const char* const kUsageLines[19] = {
    "Usage: Tolvane [options] file1 [[options] file2 ...]",
    "       (*,? are accepted in filenames; default file extension=.gb|.hz)",
    "",
    "To customize TOLVANE, please modify the file \"tolvane.cfg\",",
    "Or, use the following command line options:",
    "  /l# = left margin                  /t# = top margin in dots",
    "  /w# = line width                   /s# = page size in lines",
    "  /c# = number of copies             /g$ = switch Courier/Gothic(+|-)",
    "  /f$ = print filename switch(+|-)   /b$ = speaker beeping switch(+|-) ",
    "  /z$ = set new Chinese font ($=fontfile,header,size(24|48),skip(0|1))",
    "  /5$ = toggle BIG5 and GB/HZ file print(+|-)",
    "  /p$ = pause between pages(+|-), or page position(1..6)",
    "  /n$ = new initial page number(#), or page number switch(+|-)",
    "  /h# = line spacing in LPI          /! = take input via pipe/redirection",
    "  /k$ = continous page numbering switch(+|-)",
    "  /r$ = print specific page(s), valid patterns: #-# or -# or #- or #",
    "",
    "Note: An option begins with a / or -; No space is allowed within an option.",
    "      Options must be separated in space(s).",
};

Program::Program(ProgramServices services)
    : services_(std::move(services)), console_(services_.io, settings_) {}

Program::~Program() = default;

int Program::Run(const std::vector<std::string>& arguments) {
  platform::TextConsole& io = services_.io;
  // Ctrl-Break is ignored during the start-up; the screen is cleared.
  io.ctrl_break().SetEnabled(false);
  io.screen().ClrScr();
  // The banner in white, row 3 empty, then light grey from row 4.
  io.SetAttr(platform::kWhite);
  io.WriteLine(kBannerLine1);
  io.WriteLine(kBannerLine2);
  io.WriteLine();  // row 3 stays empty; the cursor is at column 1 of row 4
  io.SetAttr(platform::kLightGrey);
  // Without arguments the usage text is all that happens.
  if (arguments.empty()) {
    for (const char* line : kUsageLines) io.WriteLine(line);
    return 0;
  }
  Startup(arguments);
  CommandLine(settings_, console_, *this, services_.stdin_source).Run(arguments);
  // The end: the printer output is closed; nothing more is sent.
  if (!printer_->Close()) {
    platform::RunTimeErrorStop(platform::kDiskWriteError, "closing the printer output");
  }
  return 0;
}

void Program::RefuseOutputThatIsRead(const std::vector<std::string>& arguments,
                                     const std::string& config_path) {
  // Only a path can name a file that is read: not "-", a network printer
  // or a DOS device name; and not a file that does not exist yet.
  const std::string& name = settings_.OutputName;
  if (name == "-" || name.find("://") != std::string::npos || devctl::DevicePathFor(name) != name) {
    return;
  }
  const std::optional<platform::FileId> output = platform::FileIdOf(name);
  if (!output) return;
  auto refuse_if_same = [&](const std::string& name, const std::string& what) {
    if (platform::FileIdOf(name) == output) {
      console_.FatalError("OUTPUT " + ShownName(settings_.OutputName) + " is " + what +
                          "; it would be overwritten");
    }
  };
  refuse_if_same(settings_.FontFileName, "the font file");
  if (!config_path.empty()) refuse_if_same(config_path, "the configuration file");
  for (const std::string& file : FilesReadBy(arguments)) {
    refuse_if_same(file, "a file to read (" + ShownName(platform::NamePart(file)) + ")");
  }
}

void Program::Startup(const std::vector<std::string>& arguments) {
  // The built-in defaults (FontFileName "CCLIB.24", OutputName "LPT1"),
  // then the configuration file; its messages appear from row 4 on.
  const StartupConfig config =
      services_.config ? *services_.config
                       : ReadStartupConfig(services_.program_path, services_.config_dir);
  settings_ = config.settings;
  for (const std::string& message : config.messages) console_.WriteLine(message);
  if (!config.status) console_.Stop(config.status.failure());
  // The page lines and the page code list.
  page_.Create(settings_.PAGESIZE, settings_.LINEWIDTH);
  list_.Create(static_cast<uint16_t>(settings_.HPSOFT * 94));
  // The font file (fatal when it cannot be opened).
  OpenFont();
  font_.SetCompressedDownloads(settings_.COMPRESS);
  // The printer output, switched to raw mode when it is a device; never a
  // file the run reads.
  RefuseOutputThatIsRead(arguments, config.path);
  // A wait on the printer shows the screen first, ends at a Ctrl-Break,
  // and becomes a printing error after STALLTIME seconds without progress.
  tv::PortOptions port_options;
  port_options.break_pending = [&ctrl_break = services_.io.ctrl_break()] {
    return ctrl_break.Pending();
  };
  port_options.before_wait = [&screen = services_.io.screen()] { screen.Flush(); };
  port_options.stall_seconds = static_cast<int>(settings_.STALLTIME);
  PortOpenResult port = services_.open_port(settings_.OutputName, port_options);
  if (!port) {
    console_.Write(port.error());  // why, on the line above the error
    console_.FatalError("can't initialize " + ShownName(settings_.OutputName));
  }
  printer_ = std::make_unique<PrinterOutput>(std::move(*port), report_);
  // A network printer that comes back after a lost connection is a new
  // printer: it gets the set-up again, with the settings as they then are.
  printer_->SetPrinterSetUp([this] {
    return PrinterSetupBytes(settings_, BuildLineSpacingCommand(settings_.LINESPACING));
  });
  // The set-up, with plain writes; any refused byte is fatal.
  if (!SendPrinterSetup(*printer_, settings_, BuildLineSpacingCommand(settings_.LINESPACING))) {
    console_.FatalError("can't initialize " + ShownName(settings_.OutputName));
  }
  // The slot cache: nothing resident, every slot free; and the page
  // printer of the pipeline.
  cache_.Create(settings_.HPSOFT, font_.GlyphKeyCount());
  if (settings_.EVICTION == Eviction::kFarthest) cache_.UseFarthestEviction(&future_);
  page_printer_ = std::make_unique<SoftFontPagePrinter>(SoftFontPagePrinter::Parts{
      settings_, page_, list_, cache_, pending_, font_, *printer_, report_, report_});
  // The page reader (the input buffer belongs to the input file).
  SelectReader();
  // The status line, Ctrl-Break from here on, and the console
  // window, cursor at its top-left corner.
  console_.ShowStatusLine();
  services_.io.ctrl_break().SetEnabled(true);
  console_.OpenConsoleWindow();
}

void Program::DeliverPending(bool after_break) {
  if (printer_) printer_->DeliverPending(after_break);
}

void Program::SendCommand(std::string_view bytes) { printer_->SendToPrinter(bytes); }

void Program::SendLineSpacing() {
  printer_->SendToPrinter(BuildLineSpacingCommand(settings_.LINESPACING));
}

void Program::RecreateLines() { page_.Create(settings_.PAGESIZE, settings_.LINEWIDTH); }

void Program::OpenFont() {
  const tv::Expected<FontFileCheck> check = font_.OpenFontFile(settings_);
  if (!check) console_.Stop(check.failure());
  settings_.HZSKIP = check->hz_skip;
  if (check->too_small) console_.WriteLine(kFontTooSmallText);
  // The tables keyed by glyph, sized from the font file; with a Unicode
  // font file the readers look characters up in its map.
  read_.unicode.glyphs = font_.glyph_map();
  pending_.Resize(font_.GlyphKeyCount());
  future_.SetGlyphCount(font_.GlyphKeyCount());
}

void Program::ReopenFont() {
  font_.Close();
  OpenFont();
  cache_.Create(settings_.HPSOFT, font_.GlyphKeyCount());
  SelectReader();
}

void Program::SelectReader() {
  reader_ = SelectPageReader(ReaderOptionsOf(settings_).encoding, read_.unicode.glyphs != nullptr);
}

void Program::PrintFile(const std::string& path, const std::string& shown_name) {
  // The printer output is never printed (a file that came to be it since
  // the start-up, under another name).
  const std::optional<platform::FileId> output = platform::FileIdOfDescriptor(printer_->Fd());
  if (output && platform::FileIdOf(path) == output) {
    console_.WriteLine("Can't print " + path + ": it is the printer output");
    return;
  }
  JobContext job{settings_, console_, report_, read_, reader_, pending_, *page_printer_};
  if (settings_.EVICTION == Eviction::kFarthest) job.prescan_observer = &future_;
  PrintJob(job, path, shown_name);
  if (settings_.EVICTION == Eviction::kFarthest && future_.FullFromPage() != FutureUses::kNever) {
    console_.WriteLine("EVICTION=FARTHEST: file too long to look ahead; queue order from page " +
                       std::to_string(future_.FullFromPage()));
  }
}

bool Program::CanOpenForReading(const std::string& path) {
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace tolvane

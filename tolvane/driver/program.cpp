#include "tolvane/driver/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/devctl/device_control.h"
#include "common/platform/files.h"
#include "common/platform/program_exit.h"
#include "tolvane/driver/config_file.h"
#include "tolvane/driver/font_search.h"
#include "tolvane/printer/page_emitter.h"
#include "tolvane/printer/printer_setup.h"

namespace tv::tolvane {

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
  for (;;) {
    const tv::Status closed = session_->Close();
    report_.ActOnStop();
    if (closed) break;
    if (session_->printer().LostAtEnd()) {
      if (ResendLastJob()) continue;
      console_.FatalError(kLostAtEndText);
    }
    platform::RunTimeErrorStop(platform::kDiskWriteError, "closing the printer output");
  }
  return 0;
}

namespace {

// The identity of the regular file open on `fd`; nothing for anything else
// (a terminal, a pipe, a device: writing there overwrites no file).
std::optional<platform::FileId> RegularFileOn(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return platform::FileIdOfDescriptor(fd);
}

bool ReadsStandardInput(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.size() == 2 && (argument[0] == '/' || argument[0] == '-') && argument[1] == '!') {
      return true;
    }
  }
  return false;
}

}  // namespace

void Program::RefuseOutputThatIsRead(const std::vector<std::string>& arguments,
                                     const std::string& config_path) {
  // The output is "-" (the standard output, when it is a file) or a path:
  // not a network printer or a DOS device name, and not a file that does
  // not exist yet.
  const std::string& name = settings_.OutputName;
  std::optional<platform::FileId> output;
  if (name == "-") {
    output = RegularFileOn(STDOUT_FILENO);
  } else if (name.find("://") == std::string::npos && devctl::DevicePathFor(name) == name) {
    output = platform::FileIdOf(name);
  }
  if (!output) return;
  auto refuse = [&](const std::string& what) {
    console_.FatalError("OUTPUT " + ShownName(settings_.OutputName) + " is " + what +
                        "; it would be overwritten");
  };
  auto refuse_if_same = [&](const std::string& name, const std::string& what) {
    if (platform::FileIdOf(name) == output) refuse(what);
  };
  refuse_if_same(FontFileToOpen(settings_.FontFileName, services_.program_path,
                                InstalledFontDirectories(services_.program_path)),
                 "the font file");
  if (!config_path.empty()) refuse_if_same(config_path, "the configuration file");
  for (const std::string& file : FilesReadBy(arguments)) {
    refuse_if_same(file, "a file to read (" + ShownName(platform::NamePart(file)) + ")");
  }
  // /! reads the standard input: a file redirected there is read too.
  if (ReadsStandardInput(arguments) && RegularFileOn(services_.stdin_source.fd) == output) {
    refuse("the standard input (/!)");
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
  // The page lines, the code list and the font file (fatal when it cannot
  // be opened).
  session_ = std::make_unique<PrintSession>(settings_, report_, report_);
  OpenFont();
  // The printer output, switched to raw mode when it is a device; never a
  // file the run reads.
  RefuseOutputThatIsRead(arguments, config.path);
  // A wait on the printer shows the screen first, ends at a Ctrl-Break,
  // and becomes a printing error after STALLTIME seconds without progress.
  tv::printer_port::PortOptions port_options;
  port_options.break_pending = [&ctrl_break = services_.io.ctrl_break()] {
    return ctrl_break.Pending();
  };
  port_options.before_wait = [this] {
    // An open that waits (a FIFO nobody reads yet, a printer that does not
    // answer) says so once it has waited a moment.
    if (opening_ && !told_open_wait_ &&
        std::chrono::steady_clock::now() - open_started_ >= std::chrono::milliseconds(500)) {
      told_open_wait_ = true;
      services_.io.screen().Write("Waiting for " + ShownName(settings_.OutputName) +
                                  " to take the output; Ctrl-C stops\r\n");
    }
    services_.io.screen().Flush();
  };
  port_options.stall_seconds = static_cast<int>(settings_.STALLTIME);
  // Ctrl-C ends an open that waits: the only wait of the start-up.
  opening_ = true;
  open_started_ = std::chrono::steady_clock::now();
  services_.io.ctrl_break().SetEnabled(true);
  PortOpenResult port = services_.open_port(settings_.OutputName, port_options);
  opening_ = false;
  // A Ctrl-C that gave up an open that waited ends the program here; one
  // that came during an open that went through is forgotten, as every
  // other Ctrl-C of the start-up.
  if (!port && services_.io.ctrl_break().Pending()) console_.Write({});
  services_.io.ctrl_break().ClearPending();
  services_.io.ctrl_break().SetEnabled(false);
  if (!port) {
    console_.WriteLine(port.error());  // why, on a line of its own above the error
    console_.FatalError("can't initialize " + ShownName(settings_.OutputName));
  }
  // The set-up, with plain writes; any refused byte is fatal.
  const tv::Status connected = session_->Connect(std::move(*port));
  report_.ActOnStop();
  if (!connected) {
    console_.FatalError("can't initialize " + ShownName(settings_.OutputName));
  }
  // The status line, Ctrl-Break from here on, and the console
  // window, cursor at its top-left corner.
  console_.ShowStatusLine();
  services_.io.ctrl_break().SetEnabled(true);
  console_.OpenConsoleWindow();
}

void Program::DeliverPending(bool after_break) {
  if (session_) session_->DeliverPending(after_break);
}

void Program::SendCommand(std::string_view bytes) {
  session_->printer().SendToPrinter(bytes);
  report_.ActOnStop();
}

void Program::SendLineSpacing() {
  session_->printer().SendToPrinter(LineSpacingCommandOf(settings_));
  report_.ActOnStop();
}

void Program::RecreateLines() { session_->RecreateLines(); }

void Program::OpenFont() {
  // A font file named without a directory that is not here is looked for
  // beside the program, then among the installed ones; messages keep the
  // name as written.
  const tv::Expected<FontFileCheck> check =
      session_->OpenFont(FontFileToOpen(settings_.FontFileName, services_.program_path,
                                        InstalledFontDirectories(services_.program_path)));
  if (!check) console_.Stop(check.failure());
  if (check->too_small) console_.WriteLine(kFontTooSmallText);
}

void Program::ReopenFont() { OpenFont(); }

void Program::PrintFile(const std::string& path, const std::string& shown_name, int fd) {
  // The printer output is never printed (a file that came to be it since
  // the start-up, under another name).
  const std::optional<platform::FileId> output =
      platform::FileIdOfDescriptor(session_->printer().Fd());
  if (output && (fd >= 0 ? platform::FileIdOfDescriptor(fd) : platform::FileIdOf(path)) == output) {
    if (fd >= 0) close(fd);
    console_.WriteLine("Can't print " + path + ": it is the printer output");
    return;
  }
  ++last_job_.jobs;
  last_job_.path = fd >= 0 ? std::string() : path;
  last_job_.shown_name = shown_name;
  last_job_.settings = settings_;
  JobContext job{settings_, console_, report_, *session_};
  PrintJob(job, path, shown_name, fd);
  const FutureUses& future = session_->future_uses();
  if (settings_.EVICTION == Eviction::kFarthest && future.FullFromPage() != FutureUses::kNever) {
    console_.WriteLine("EVICTION=FARTHEST: file too long to look ahead; queue order from page " +
                       std::to_string(future.FullFromPage()));
  }
}

bool Program::ResendLastJob() {
  if (last_job_.path.empty()) return false;
  if (!session_->printer().Reconnect()) {
    report_.ActOnStop();  // ESC or Ctrl-C at the prompt ends the program as asked
    return false;
  }
  // A printer that reported the pages it printed gets the rest.
  const uint64_t resume = session_->FirstPageNotPrinted();
  settings_ = last_job_.settings;
  if (resume > settings_.PrintFrom) {
    settings_.PrintFrom = static_cast<uint32_t>(std::min<uint64_t>(resume, UINT32_MAX));
  }
  std::string line = "connection lost at the end; printing " + last_job_.shown_name +
                     " again from page " + std::to_string(settings_.PrintFrom);
  if (last_job_.jobs > 1) line += " (the files before it may be lost)";
  console_.WriteLine(line);
  const std::string path = last_job_.path;
  const std::string shown_name = last_job_.shown_name;
  const int jobs = last_job_.jobs;
  PrintFile(path, shown_name);
  last_job_.jobs = jobs;  // the same file again is no file more
  return true;
}

bool Program::CanOpenForReading(const std::string& path) {
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return false;
  // The printer output (a file this run made, say) is never read as a font.
  const std::optional<platform::FileId> output =
      platform::FileIdOfDescriptor(session_->printer().Fd());
  const bool is_output = output && platform::FileIdOfDescriptor(fd) == output;
  close(fd);
  return !is_output;
}

}  // namespace tv::tolvane

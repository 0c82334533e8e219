/*
 * Downloads all-black soft fonts to a printer, set after set, until a write fails or kLastSet sets
 * are in, and turns the number reached into advice for "hpSoft". Run talks to the user, opens and
 * checks the port and sends the setup; RunSets then does the downloading. Its output goes through
 * StickyPrinter, whose flag is looked at after each character. Every path out of Run gives exit
 * code 0.
 */
#include "tarnis/memory_test.h"

#include <array>
#include <optional>
#include <string_view>

#include "common/pcl/printer_commands.h"
#include "common/pcl/soft_font.h"
#include "common/spinner.h"

namespace tarnis {
namespace {

constexpr std::string_view kBanner =
    "TARNIS v2.0"
    "\r\nHP LaserJet printer memory testing program for Tolvane\r\n\n"
    "Usage: tarnis [port]\r\n"
    "  where port is LPT1, LPT2, LPT3, COM1, or COM2; default is LPT1";
constexpr std::string_view kPrompt =
    "\nThis TEST may take a while. Press ESC to exit, or any key to start...";
constexpr std::string_view kStopHint = "To stop, press Ctrl-Break.";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSpinnerOrder = "-\\|/";
constexpr size_t kMaxPortName = 4;
constexpr uint8_t kTypeface = 5;

// Reset, portrait, end-of-line wrap on, delete all soft fonts, left margin
// column 5, text length 45 lines with a top margin of 4 lines.
std::string SetUp() {
  std::string bytes;
  // The reset has to come first: it puts the printer back to its defaults and would undo the
  // settings after it.
  for (std::string_view piece : {pcl::kReset, pcl::kPortrait, pcl::kEndOfLineWrap,
                                 pcl::kDeleteAllSoftFonts}) {
    bytes += piece;
  }
  bytes += pcl::LeftMarginCommand(5);
  bytes += pcl::TextLengthCommand(45, 4);
  return bytes;
}

// Printer writes during the test: after the first failure nothing more is
// sent until the failure has been taken by the check after a character.
class StickyPrinter {
 public:
  explicit StickyPrinter(tv::PrinterPort& port) : port_(port) {}
  void Send(std::string_view bytes) {
    // The flag is never cleared. A font definition that fails is therefore noticed at the first
    // character of its set, which is not sent.
    if (!failed_ && !port_.WriteAll(bytes)) failed_ = true;
  }
  bool Failed() const { return failed_; }

 private:
  tv::PrinterPort& port_;
  bool failed_ = false;
};

// The bytes of one all-black character download with character code `code`
// into the font defined last.
std::string CharacterDownload(unsigned code) {
  pcl::PrinterGlyph black;
  black.fill(0xFF);
  return std::string(pcl::CharacterDownload::IntoCurrentFont(code, black).bytes());
}

std::string ProgressMessage(unsigned set) {
  return std::to_string(set) + " font set" + (set > 1 ? "s" : "") + " downloaded.";
}

std::string Advice(unsigned set) {
  // `set` is the one that failed. Were it equal to kSetsKeptFree the advice would be 0, and below
  // that the unsigned subtraction would wrap, so both cases get the other message.
  if (set > kSetsKeptFree) {
    return "try " + std::to_string(set - kSetsKeptFree) + " for \"hpSoft\" in tolvane.cfg.";
  }
  return "Tolvane is not suitable for your printer.";
}

class MemoryTest {
 public:
  MemoryTest(platform::TextConsole& console, PortOpener& opener)
      : console_(console), opener_(opener) {}

  int Run(const std::vector<std::string>& args) {
    console_.ctrl_break().SetEnabled(false);
    console_.screen().ClrScr();
    console_.Write(kBanner);
    console_.Write(kLineEnd);

    port_name_ = PortNameFrom(args);
    console_.Write("\r\nPort used: " + port_name_);
    console_.Write(kLineEnd);

    std::unique_ptr<tv::PrinterPort> port = opener_.Open(port_name_);
    if (!port) return End("Can't initialize printer on " + port_name_);
    // Checked before raw mode and before the first write, so a plain file named as the port
    // receives no bytes.
    if (!port->IsDevice()) return End(port_name_ + " not printing device");
    port->SetRawMode();

    console_.Write(kPrompt);
    if (console_.ReadKey() == platform::kKeyEsc) return 0;
    console_.GotoXY(1, console_.WhereY());
    console_.ClrEol();

    if (!port->WriteAll(SetUp())) return End("Can't initialize printer on " + port_name_);

    console_.ctrl_break().SetEnabled(true);
    console_.Write(kStopHint);
    // The hint is 26 characters long: from column 1 it leaves the cursor at 27, so the spinner
    // turns at 29 and the progress text starts at 32.
    spinner_column_ = console_.WhereX() + 2;
    spinner_row_ = console_.WhereY();
    return RunSets(*port);
  }

 private:
  int RunSets(tv::PrinterPort& port) {
    // Built once, one entry per code with both ends included. The downloads name no font but go to
    // the one defined last, so the same bytes serve each set, provided its FontDefinition is sent
    // first.
    std::array<std::string, kLastCode - kFirstCode + 1> characters;
    for (unsigned code = kFirstCode; code <= kLastCode; ++code) {
      characters[code - kFirstCode] = CharacterDownload(code);
    }
    StickyPrinter printer(port);
    for (unsigned set = 1; set <= kLastSet; ++set) {
      printer.Send(pcl::FontDefinition(set, kTypeface));
      for (const std::string& character : characters) {
        ShowSpinner();
        printer.Send(character);
        if (printer.Failed()) return ReportPrinterError(set);
      }
      console_.Write(ProgressMessage(set));
    }
    // Reached only when no write failed, so the advice rests on the last set tried.
    console_.Write("\r\nTry " + std::to_string(kLastSet - kSetsKeptFree) +
                   " for \"hpSoft\" in tolvane.cfg.");
    console_.Write(kLineEnd);
    return 0;
  }

  void ShowSpinner() {
    console_.GotoXY(spinner_column_, spinner_row_);
    console_.Write(std::string(1, spinner_.Current()));
    // Leaves the cursor where ProgressMessage is to go, so each message overwrites the one before;
    // the text never gets shorter as `set` grows.
    console_.GotoXY(spinner_column_ + 3, spinner_row_);
    spinner_.Advance();
  }

  int ReportPrinterError(unsigned set) {
    return End("Printer error detected.\r\nIf it is \"memory overflow\", " + Advice(set));
  }

  // The one end after an error: the message on a line of its own, exit 0.
  int End(std::string_view message) {
    console_.Write(kLineEnd);
    console_.Write(message);
    console_.Write(kLineEnd);
    return 0;
  }

  platform::TextConsole& console_;
  PortOpener& opener_;
  std::string port_name_;
  int spinner_column_ = 1;
  int spinner_row_ = 1;
  tv::Spinner spinner_{kSpinnerOrder};
};

}  // namespace

// args[0] is skipped as the program's own name. Cutting to four characters drops a DOS colon:
// "LPT2:" becomes "LPT2".
std::string PortNameFrom(const std::vector<std::string>& args) {
  if (args.size() < 2) return "LPT1";
  return args[1].substr(0, kMaxPortName);
}

int RunMemoryTest(const std::vector<std::string>& args, platform::TextConsole& console,
                  PortOpener& opener) {
  return MemoryTest(console, opener).Run(args);
}

}  // namespace tarnis

#include "tarnis/memory_test.h"

#include <array>
#include <optional>
#include <string_view>

#include "common/pcl_formats.h"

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
constexpr std::string_view kSpinner = "-\\|/";
constexpr size_t kMaxPortName = 4;
constexpr uint8_t kTypeface = 5;

// Reset, portrait, end-of-line wrap on, delete all soft fonts, left margin
// column 5, text length 45 lines with a top margin of 4 lines.
constexpr std::array<std::string_view, 6> kSetUp = {
    "\x1b"
    "E",
    "\x1b&l0O",
    "\x1b&s0C",
    "\x1b*c0F",
    "\x1b&a5L",
    "\x1b&l45f4E"};

// Printer writes during the test: after the first failure nothing more is
// sent until the failure has been taken by the check after a character.
class StickyPrinter {
 public:
  explicit StickyPrinter(PrinterPort& port) : port_(port) {}
  void Send(std::string_view bytes) {
    if (!failed_ && !port_.Write(bytes)) failed_ = true;
  }
  bool Failed() const { return failed_; }

 private:
  PrinterPort& port_;
  bool failed_ = false;
};

// The bytes of one soft font's definition: font ID, header command, header.
std::string FontDefinition(unsigned set) {
  static constexpr std::array<uint8_t, 26> kHeader = tv::SoftFontHeaderWithTypeface(kTypeface);
  std::string bytes = tv::FontIdCommand(set);
  bytes += tv::kFontHeaderCommand;
  bytes.append(reinterpret_cast<const char*>(kHeader.data()), kHeader.size());
  return bytes;
}

// The bytes of one all-black character download with character code `code`.
std::string CharacterDownload(unsigned code) {
  std::string bytes = "\x1b*c" + std::to_string(code) + "E";
  bytes += tv::kCharDataCommand;
  bytes.append(reinterpret_cast<const char*>(tv::kCharDescriptor.data()),
               tv::kCharDescriptor.size());
  bytes.append(tv::kPrinterGlyphBytes, '\xFF');
  return bytes;
}

std::string ProgressMessage(unsigned set) {
  return std::to_string(set) + " font set" + (set > 1 ? "s" : "") + " downloaded.";
}

std::string Advice(unsigned set) {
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

    std::unique_ptr<PrinterPort> port = opener_.Open(port_name_);
    if (!port) return End("Can't initialize printer on " + port_name_);
    if (!port->IsDevice()) return End(port_name_ + " not printing device");
    port->SetRawMode();

    console_.Write(kPrompt);
    if (console_.ReadKey() == platform::kKeyEsc) return 0;
    console_.GotoXY(1, console_.WhereY());
    console_.ClrEol();

    std::string set_up;
    for (std::string_view command : kSetUp) set_up += command;
    if (!port->Write(set_up)) return End("Can't initialize printer on " + port_name_);

    console_.ctrl_break().SetEnabled(true);
    console_.Write(kStopHint);
    spinner_column_ = console_.WhereX() + 2;
    spinner_row_ = console_.WhereY();
    return RunSets(*port);
  }

 private:
  int RunSets(PrinterPort& port) {
    std::array<std::string, kLastCode - kFirstCode + 1> characters;
    for (unsigned code = kFirstCode; code <= kLastCode; ++code) {
      characters[code - kFirstCode] = CharacterDownload(code);
    }
    StickyPrinter printer(port);
    for (unsigned set = 1; set <= kLastSet; ++set) {
      printer.Send(FontDefinition(set));
      for (const std::string& character : characters) {
        ShowSpinner();
        printer.Send(character);
        if (printer.Failed()) return ReportPrinterError(set);
      }
      console_.Write(ProgressMessage(set));
    }
    console_.Write("\r\nTry " + std::to_string(kLastSet - kSetsKeptFree) +
                   " for \"hpSoft\" in tolvane.cfg.");
    console_.Write(kLineEnd);
    return 0;
  }

  void ShowSpinner() {
    console_.GotoXY(spinner_column_, spinner_row_);
    console_.Write(kSpinner.substr(spinner_index_, 1));
    console_.GotoXY(spinner_column_ + 3, spinner_row_);
    spinner_index_ = (spinner_index_ + 1) % kSpinner.size();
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
  size_t spinner_index_ = 0;
};

}  // namespace

std::string PortNameFrom(const std::vector<std::string>& args) {
  if (args.size() < 2) return "LPT1";
  return args[1].substr(0, kMaxPortName);
}

int RunMemoryTest(const std::vector<std::string>& args, platform::TextConsole& console,
                  PortOpener& opener) {
  return MemoryTest(console, opener).Run(args);
}

}  // namespace tarnis

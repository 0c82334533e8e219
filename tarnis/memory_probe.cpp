#include "tarnis/memory_probe.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "common/devctl/device_control.h"
#include "common/pcl/printer_commands.h"
#include "common/pcl/soft_font.h"
#include "common/platform/files.h"
#include "common/spinner.h"

namespace tv::tarnis {
namespace {

constexpr std::string_view kBanner =
    "TARNIS v2.0"
    "\r\nHP LaserJet printer memory testing program for Tolvane\r\n\n"
    "Usage: tarnis [port]\r\n"
    "  where port is LPT1, LPT2, LPT3, COM1, or COM2; default is LPT1";
constexpr std::string_view kPrompt =
    "\nThis TEST may take a while. Press ESC to exit, or any key to start...";
constexpr std::string_view kPortUsage =
    "Usage: tarnis [LPT1..3|COM1|COM2|NUL|/dev/...|socket://HOST[:PORT]]";
constexpr std::string_view kStopHint = "To stop, press Ctrl-Break.";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSpinnerOrder = "-\\|/";
constexpr size_t kMaxPortName = 4;
constexpr uint8_t kTypeface = 5;

// Reset, portrait, end-of-line wrap on, delete all soft fonts, left margin
// column 5, text length 45 lines with a top margin of 4 lines.
std::string SetUp() {
  std::string bytes;
  for (std::string_view piece :
       {pcl::kReset, pcl::kPortrait, pcl::kEndOfLineWrap, pcl::kDeleteAllSoftFonts}) {
    bytes += piece;
  }
  bytes += pcl::LeftMarginCommand(5);
  bytes += pcl::TextLengthCommand(45, 4);
  return bytes;
}

// Printer writes during the test: after the first failure nothing more is
// sent until the failure has been taken by the check after a character.
// Counts the bytes the device took, from the start of the set-up.
class StickyPrinter {
 public:
  explicit StickyPrinter(tv::printer_port::PrinterPort& port) : port_(port) {}
  void Send(std::string_view bytes) {
    if (failed_) return;
    const tv::printer_port::PortWriteResult r =
        port_.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    taken_ += r.taken;
    if (!r.ok || r.taken < bytes.size()) failed_ = true;
  }
  // At the end: the printer must have acknowledged everything.
  void Drain() {
    if (!failed_ && !port_.Drain().ok) failed_ = true;
  }
  bool Failed() const { return failed_; }
  uint64_t Taken() const { return taken_; }

 private:
  tv::printer_port::PrinterPort& port_;
  bool failed_ = false;
  uint64_t taken_ = 0;
};

// Whether `name` begins with a DOS device name that the memory test cuts
// the port name to (LPT1:, COM10 and the like).
bool StartsWithDosDevice(std::string_view name) {
  const std::string head(name.substr(0, 4));
  return devctl::DevicePathFor(head) != head;
}

// The bytes of one all-black character download with character code `code`
// into the font defined last; of 96 x 96 dots into a 600-dpi font set.
std::string CharacterDownload(unsigned code, unsigned set, bool fine) {
  if (fine) {
    pcl::FineGlyph black;
    black.fill(0xFF);
    return std::string(pcl::FineCharacterDownload(set, code, black).bytes());
  }
  pcl::PrinterGlyph black;
  black.fill(0xFF);
  return std::string(pcl::CharacterDownload::IntoCurrentFont(code, black).bytes());
}

std::string ProgressMessage(unsigned set) {
  return std::to_string(set) + " font set" + (set != 1 ? "s" : "") + " downloaded.";
}

// Whether `name` is the path of something that exists and is no character
// device (a FIFO, a disk file, a directory).
bool NamesNoDevice(const std::string& name) {
  if (StartsWithDosDevice(name) || tv::printer_port::HasSocketPrefix(name)) return false;
  struct stat st {};
  return stat(platform::ResolveExistingPath(name).c_str(), &st) == 0 && !S_ISCHR(st.st_mode);
}

// The advice for the sets reached: at 600 dpi a set takes four times the
// memory, and a quarter as many sets are kept free.
std::string Advice(unsigned set, bool fine) {
  const unsigned kept = fine ? kFineSetsKeptFree : kSetsKeptFree;
  if (set > kept) {
    return "try " + std::to_string(set - kept) + " for \"hpSoft\" in tolvane.cfg" +
           (fine ? ", RESOLUTION=600." : ".");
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

    if (AsksForUsage(args)) return 0;  // the banner holds the usage
    fine_ = AsksForFineSets(args);
    port_name_ = PortNameFrom(args);
    console_.Write("\r\nPort used: " + port_name_);
    console_.Write(kLineEnd);
    if (fine_) console_.Write("600-dpi font sets (96 x 96 dots a character)\r\n");

    // A path that names no device (a FIFO, which would wait for a reader,
    // or a disk file) is refused at once.
    if (NamesNoDevice(port_name_)) {
      return End(port_name_ + " not printing device\r\n" + std::string(kPortUsage));
    }
    std::unique_ptr<tv::printer_port::PrinterPort> port = opener_.Open(port_name_);
    if (!port) {
      std::string message = "Can't initialize printer on " + port_name_;
      // A path that is not there: nothing was created, and the usage says
      // what the port may be.
      if (!StartsWithDosDevice(port_name_) && !tv::printer_port::HasSocketPrefix(port_name_)) {
        message += "\r\n";
        message += kPortUsage;
      }
      return End(message);
    }
    if (!port->IsDevice()) {
      // Nothing was created or changed: the name is refused.
      return End(port_name_ + " not printing device\r\n" + std::string(kPortUsage));
    }
    port->SetRawMode();

    console_.Write(kPrompt);
    const int key = console_.ReadKey();
    if (key == platform::kKeyEsc) return 0;
    if (key == platform::kKeyCtrlC) {
      // Ctrl-C means stop, before anything is sent.
      console_.Write("^C");
      console_.Write(kLineEnd);
      return 255;
    }
    console_.GotoXY(1, console_.WhereY());
    console_.ClrEol();

    StickyPrinter printer(*port);
    printer.Send(SetUp());
    if (printer.Failed()) return End("Can't initialize printer on " + port_name_);

    console_.ctrl_break().SetEnabled(true);
    console_.Write(kStopHint);
    spinner_column_ = console_.WhereX() + 2;
    spinner_row_ = console_.WhereY();
    return RunSets(*port, printer);
  }

 private:
  int RunSets(tv::printer_port::PrinterPort& port, StickyPrinter& printer) {
    std::array<std::string, kLastCode - kFirstCode + 1> characters;
    for (unsigned code = kFirstCode; code <= kLastCode; ++code) {
      characters[code - kFirstCode] = CharacterDownload(code, 1, fine_);
    }
    // Where each set begins in the stream, to tell from what the printer
    // acknowledged which set it reached.
    std::vector<uint64_t> set_starts;
    for (unsigned set = 1; set <= kLastSet; ++set) {
      set_starts.push_back(printer.Taken());
      if (fine_) {
        // A 600-dpi download names its font: each character framed again.
        printer.Send(pcl::FineFontDefinition(set, kTypeface));
        for (unsigned code = kFirstCode; code <= kLastCode; ++code) {
          characters[code - kFirstCode] = CharacterDownload(code, set, true);
        }
      } else {
        printer.Send(pcl::FontDefinition(set, kTypeface));
      }
      for (const std::string& character : characters) {
        ShowSpinner();
        printer.Send(character);
        if (printer.Failed()) return ReportPrinterError(SetReached(port, set_starts, set));
      }
      console_.Write(ProgressMessage(SetsTaken(port, set_starts, set, printer.Taken())));
    }
    printer.Drain();
    if (printer.Failed()) return ReportPrinterError(SetReached(port, set_starts, kLastSet));
    console_.Write("\r\nT" + Advice(kLastSet, fine_).substr(1));
    console_.Write(kLineEnd);
    return 0;
  }

  void ShowSpinner() {
    console_.GotoXY(spinner_column_, spinner_row_);
    console_.Write(std::string(1, spinner_.Current()));
    console_.GotoXY(spinner_column_ + 3, spinner_row_);
    spinner_.Advance();
  }

  // The set in progress when the write failed; for a network printer the
  // kernel took more than the printer acknowledged, and the set is the one
  // of the first byte the printer did not acknowledge.
  static unsigned SetReached(tv::printer_port::PrinterPort& port,
                             const std::vector<uint64_t>& set_starts, unsigned set) {
    const std::optional<uint64_t> acknowledged = port.Acknowledged();
    if (!acknowledged) return set;
    unsigned reached = 1;
    while (reached < set && set_starts[reached] <= *acknowledged) ++reached;
    return reached;
  }

  // The sets the printer has taken whole once `set` is sent (ending at
  // byte `taken`): for a network printer, those it acknowledged.
  static unsigned SetsTaken(tv::printer_port::PrinterPort& port,
                            const std::vector<uint64_t>& set_starts, unsigned set, uint64_t taken) {
    const std::optional<uint64_t> acknowledged = port.Acknowledged();
    if (!acknowledged) return set;
    unsigned done = 0;
    while (done < set && (done + 1 < set ? set_starts[done + 1] : taken) <= *acknowledged) ++done;
    return done;
  }

  int ReportPrinterError(unsigned set) {
    return End("Printer error detected.\r\nIf it is \"memory overflow\", " + Advice(set, fine_));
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
  bool fine_ = false;  // 600-dpi font sets
  int spinner_column_ = 1;
  int spinner_row_ = 1;
  tv::Spinner spinner_{kSpinnerOrder};
};

}  // namespace

bool AsksForFineSets(const std::vector<std::string>& args) {
  return args.size() >= 2 && (args[1] == "--600" || args[1] == "/600" || args[1] == "-600");
}

std::string PortNameFrom(const std::vector<std::string>& args) {
  const size_t at = AsksForFineSets(args) ? 2 : 1;
  if (args.size() <= at) return "LPT1";
  const std::string& name = args[at];
  if (StartsWithDosDevice(name)) return name.substr(0, kMaxPortName);
  return name;
}

bool AsksForUsage(const std::vector<std::string>& args) {
  return args.size() >= 2 && (args[1] == "-h" || args[1] == "--help" || args[1] == "/?");
}

int RunMemoryTest(const std::vector<std::string>& args, platform::TextConsole& console,
                  PortOpener& opener) {
  return MemoryTest(console, opener).Run(args);
}

}  // namespace tv::tarnis

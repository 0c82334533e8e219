// The print driver as one object: every table and buffer of a run, created
// by the start-up and passed down from here. main makes one Program with the
// real platform services; tests make one with a screen model, a set clock
// and a printer port in memory.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/clock.h"
#include "common/platform/text_console.h"
#include "common/printer_port/printer_port.h"
#include "tolvane/core/settings.h"
#include "tolvane/driver/command_line.h"
#include "tolvane/driver/config_file.h"
#include "tolvane/driver/console.h"
#include "tolvane/driver/console_report.h"
#include "tolvane/driver/print_job.h"
#include "tolvane/printer/print_session.h"

namespace tv::tolvane {

inline constexpr const char kBannerLine1[] = "Tolvane v2.6";
inline constexpr const char kBannerLine2[] =
    "Print Chinese GB/HZ/BIG5 files on a HP LaserJet plus/II/III/IV printer";
// The usage text, one line per entry.
extern const char* const kUsageLines[19];

// Opens the printer output (tv::printer_port::OpenPrinterPort); the program gives the
// options: Ctrl-Break ends a wait on the device.
using PortOpenResult = tv::Expected<std::unique_ptr<tv::printer_port::PrinterPort>>;
using PortOpener = std::function<PortOpenResult(std::string_view output_name,
                                                const tv::printer_port::PortOptions& options)>;

// What the program is given from outside.
struct ProgramServices {
  platform::TextConsole& io;
  platform::Clock& clock;
  std::string program_path;  // its directory holds the fallback TOLVANE.CFG
  std::string config_dir;    // where TOLVANE.CFG is looked for first ("": here)
  // TOLVANE.CFG as main read it to choose the console's stream; without
  // it the start-up reads the file (in config_dir, else beside the program).
  std::optional<StartupConfig> config;
  StdinSource stdin_source;
  PortOpener open_port = tv::printer_port::OpenPrinterPort;
};

class Program : private ArgumentActions {
 public:
  explicit Program(ProgramServices services);
  ~Program() override;

  // The start-up and the argument loop. Returns the exit code of a normal
  // end (0); every other end is a platform::ProgramExit.
  int Run(const std::vector<std::string>& arguments);

  // At every end of the program: what was sent to the printer and not yet
  // written out reaches it (no prompt); after a Ctrl-Break only what the
  // device takes at once.
  void DeliverPending(bool after_break = false);

  const PrintSettings& settings() const { return settings_; }

 private:
  void Startup(const std::vector<std::string>& arguments);
  // Refuses (a fatal error) an OUTPUT that is one of the files the run
  // reads: the font file, the configuration file, a file to print.
  void RefuseOutputThatIsRead(const std::vector<std::string>& arguments,
                              const std::string& config_path);

  // ArgumentActions.
  void SendCommand(std::string_view bytes) override;
  void SendLineSpacing() override;
  void RecreateLines() override;
  void ReopenFont() override;
  void PrintFile(const std::string& path, const std::string& shown_name, int fd = -1) override;
  bool CanOpenForReading(const std::string& path) override;

  // Opens the font file by the settings (a fatal error when it cannot be).
  void OpenFont();

  ProgramServices services_;
  PrintSettings settings_;
  Console console_;
  ConsoleReport report_{console_, services_.clock};
  // Made by the start-up once the settings are read.
  std::unique_ptr<PrintSession> session_;

  // While the printer output is opened: when, and whether the screen said
  // that the open waits.
  bool opening_ = false;
  bool told_open_wait_ = false;
  std::chrono::steady_clock::time_point open_started_;

  // The last file printed, with the settings it started with: a network
  // printer that resets the connection at the end of the run threw away
  // what it had not printed, and gets it again (ResendLastJob). Not for
  // standard input, whose copy is gone by then.
  struct LastJob {
    std::string path;
    std::string shown_name;
    PrintSettings settings;
    int jobs = 0;  // files printed on the run so far
  };
  LastJob last_job_;
  // After a reset at the end: the operator's key, a new connection, and the
  // last file again from its first page not reported printed. False when
  // there is none to send.
  bool ResendLastJob();
};

}  // namespace tv::tolvane

/*
 * Runs the print driver in-process for one job. The settings are passed as a configuration file in
 * the scratch directory plus a few command-line switches, and the console is replaced by a backend
 * that forwards each finished line to the report and also keeps it. After the run the kept lines
 * are searched for the page count and for signs of failure, which together with the exit code make
 * up the result.
 */
#include "cups/driver_run.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <vector>

#include "common/platform/clock.h"
#include "common/platform/keyboard.h"
#include "common/platform/program_exit.h"
#include "common/platform/screen.h"
#include "common/platform/speaker.h"
#include "common/platform/text_console.h"
#include "tolvane/driver/program.h"

namespace tv::cups {
namespace {

using tolvane::PrintSettings;

// The driver's console lines, each handed to the report when it is done.
class ReportBackend : public platform::ScreenBackend {
 public:
  explicit ReportBackend(JobReport& report, std::vector<std::string>& lines)
      : report_(report), lines_(lines) {}
  void Clear() override {}
  void RowChanged(const platform::Screen&, int, int, int) override {}
  void Scrolled(const platform::Screen&, int, int, int, int) override {}
  void CursorMoved(int, int) override {}
  void LineEnded(const platform::Screen& screen, int row) override { Take(screen.RowText(row)); }
  // The cursor's row may hold text that no line end has completed; it is taken here so that a
  // final message is not lost.
  void Finish(const platform::Screen& screen) override {
    const std::string last = screen.RowText(screen.CursorRow());
    if (!last.empty()) Take(last);
  }

 private:
  void Take(const std::string& line) {
    // Blank lines and the driver's two banner lines are neither reported nor kept.
    if (line.empty() || line == tolvane::kBannerLine1 || line == tolvane::kBannerLine2) return;
    lines_.push_back(line);
    // The prefix is seven characters long and is cut off, since Error already conveys it: "Error:
    // no font" is reported as "no font".
    if (line.rfind("Error: ", 0) == 0) report_.Error(line.substr(7));
    else report_.Info(line);
  }
  JobReport& report_;
  std::vector<std::string>& lines_;
};

std::string OnOff(bool on) { return on ? "on" : "off"; }

// The job's settings as the driver's configuration file.
std::string ConfigText(const PrintSettings& s, const std::string& font_path) {
  // Seventeen significant digits are enough for a double to be read back as exactly the same
  // value.
  char spacing[64];
  std::snprintf(spacing, sizeof spacing, "%.17g", s.LINESPACING);
  return "OUTPUT=-\nGLIMRA=" + font_path + "\nHZSIZE=" + std::to_string(s.HZSIZE) +
         "\nHZHEADER=" + std::to_string(s.HZHEADER) + "\nHZSKIP=" + OnOff(s.HZSKIP) +
         "\nHPSOFT=" + std::to_string(s.HPSOFT) +
         "\nEVICTION=" + (s.EVICTION == tolvane::Eviction::kFarthest ? "farthest" : "queue") +
         "\nCOPIES=" + std::to_string(s.COPIES) + "\nLEFTMARGIN=" + std::to_string(s.LEFTMARGIN) +
         "\nTOPMARGIN=" + std::to_string(s.TOPMARGIN) + "\nLINESPACING=" + spacing +
         "\nLINEWIDTH=" + std::to_string(s.LINEWIDTH) + "\nPAGESIZE=" + std::to_string(s.PAGESIZE) +
         "\nPAGENUM=" + OnOff(s.PAGENUM) + "\nPAGEPOS=" + std::to_string(s.PAGEPOS) +
         "\nFILENAME=" + OnOff(s.FILENAME) + "\nPAUSE=off\nBIG5=" + OnOff(s.BIG5) +
         "\nBEEP=off\n";
}

}  // namespace

DriverRunResult PrintWithDriver(const FilterJob& job, const std::string& font_path,
                                const std::string& input_path, const std::string& scratch_dir,
                                JobReport& report) {
  DriverRunResult result;
  const PrintSettings& s = job.settings;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the driver is started.
  std::ofstream(scratch_dir + "/TOLVANE.CFG") << ConfigText(s, font_path);

  std::vector<std::string> arguments;
  // The typeface and the page range are not in the configuration text, so they travel as switches.
  if (s.AsciiTypeface == '6') arguments.push_back("/g+");
  if (s.PrintFrom != 1 || s.PrintTo != tolvane::kNoLastPage) {
    // Pages 2 to 5 become /r2-5; with no last page the end stays empty, as in /r2-.
    arguments.push_back("/r" + std::to_string(s.PrintFrom) + "-" +
                        (s.PrintTo == tolvane::kNoLastPage ? "" : std::to_string(s.PrintTo)));
  }
  arguments.push_back(input_path);

  // Declared before the console because the backend inside it keeps a reference to this vector.
  std::vector<std::string> lines;
  // Nobody is at the keyboard, so eight Escape codes (27) are queued as the answers to any key the
  // driver waits for.
  platform::TextConsole io(std::make_unique<platform::Screen>(
                               25, std::make_unique<ReportBackend>(report, lines)),
                           std::make_unique<platform::ScriptedKeyboard>(std::deque<int>(8, 27)),
                           std::make_unique<platform::RecordingSpeaker>());
  std::unique_ptr<platform::Clock> clock = platform::MakeSystemClock();
  int code = 0;
  {
    tolvane::Program program(tolvane::ProgramServices{.io = io,
                                                      .clock = *clock,
                                                      .program_path = scratch_dir + "/filter",
                                                      .config_dir = scratch_dir,
                                                      .config = std::nullopt,
                                                      .stdin_source = {-1, {}}});
    try {
      code = program.Run(arguments);
    } catch (const platform::ProgramExit& exit) {
      // A ProgramExit is an ordinary way to end a run here: its code is kept, and pending output
      // is still delivered below.
      code = exit.code;
    }
    program.DeliverPending();
  }
  io.Finish();
  bool aborted = false;
  std::smatch m;
  for (const std::string& line : lines) {
    // The pattern takes both "(1 page " and "(12 pages "; if several lines match, the last one
    // counts, and if none does, pages stays 0.
    if (std::regex_search(line, m, std::regex("\\(([0-9]+) pages? "))) {
      result.pages = std::stoull(m[1]);
    }
    // Either text marks the job as failed even when the exit code is 0.
    aborted = aborted || line.find("*Aborted*") != std::string::npos ||
              line.rfind("Can't open file", 0) == 0;
  }
  // Pages are reported only after the run, numbered from 1 up to the count found in the messages,
  // and also when the job failed.
  for (uint64_t p = 1; p <= result.pages; ++p) report.Page(p, s.COPIES);
  result.ok = code == 0 && !aborted;
  return result;
}

}  // namespace tv::cups

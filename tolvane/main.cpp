// tolvane: prints Chinese GB2312, HZ and BIG5 text files on a PCL laser
// printer, downloading the glyphs each page needs as soft fonts.
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/devctl/device_control.h"
#include "common/platform/clock.h"
#include "common/platform/ctrl_break.h"
#include "common/platform/files.h"
#include "common/platform/program_exit.h"
#include "common/platform/text_console.h"
#include "tolvane/driver/config_file.h"
#include "tolvane/driver/program.h"

namespace {

// The console goes to standard error when the printer bytes go to the
// standard output, so the two never mix. Which one is known only from the
// configuration file, so it is read before the screen is made; the
// start-up reports on it.
int ConsoleFd(const std::optional<tv::tolvane::StartupConfig>& config) {
  if (!config) return STDOUT_FILENO;
  return config->settings.OutputName == "-" ? STDERR_FILENO : STDOUT_FILENO;
}

}  // namespace

int main(int argc, char** argv) {
  // Standard input, output or error found closed are opened on /dev/null,
  // so that no file the program opens takes their numbers (a font file
  // read as "standard input", printer bytes on "standard output").
  tv::platform::OpenClosedStandardDescriptors();
  // A printer that goes away is a failed write brought to the operator.
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string program_path = tv::platform::OwnProgramPath();

  int code = 0;
  std::unique_ptr<tv::platform::TextConsole> io;
  std::unique_ptr<tv::platform::Clock> clock = tv::platform::MakeSystemClock();
  std::unique_ptr<tv::tolvane::Program> program;
  try {
    tv::platform::CtrlBreak::InstallSignalHandler();
    // Without arguments only the usage text is shown: no configuration.
    std::optional<tv::tolvane::StartupConfig> config;
    if (!arguments.empty()) config = tv::tolvane::ReadStartupConfig(program_path);
    io = tv::platform::TextConsole::MakeReal(ConsoleFd(config));
    program = std::make_unique<tv::tolvane::Program>(
        tv::tolvane::ProgramServices{.io = *io,
                                     .clock = *clock,
                                     .program_path = program_path,
                                     .config_dir = {},
                                     .config = std::move(config),
                                     .stdin_source = {STDIN_FILENO, {}}});
    try {
      code = program->Run(arguments);
    } catch (const tv::platform::ProgramExit& exit) {
      code = exit.code;
    }
    // Whatever the end, the printer gets what was sent to it; after a
    // Ctrl-Break only what it takes at once.
    program->DeliverPending(/*after_break=*/code == 255);
  } catch (const tv::platform::ProgramExit& exit) {
    code = exit.code;
  }
  if (io) io->Finish();
  return code;
}

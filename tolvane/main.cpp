// tolvane: prints Chinese GB2312, HZ and BIG5 text files on a PCL laser
// printer, downloading the glyphs each page needs as soft fonts.
#include <signal.h>
#include <unistd.h>

#include <memory>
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
// configuration file, so its OUTPUT is looked at before the screen is made
// (quietly: the start-up reads the file again and reports on it).
int ConsoleFd(const std::vector<std::string>& arguments, const std::string& program_path) {
  if (arguments.empty()) return STDOUT_FILENO;
  tolvane::PrintSettings settings;
  try {
    tolvane::ReadConfigFile(settings, program_path, [](std::string_view) {});
  } catch (const platform::ProgramExit&) {
    return STDOUT_FILENO;  // the start-up meets the same error and reports it
  }
  return settings.OutputName == "-" ? STDERR_FILENO : STDOUT_FILENO;
}

}  // namespace

int main(int argc, char** argv) {
  // A printer that goes away is a failed write brought to the operator.
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string program_path = platform::OwnProgramPath();

  int code = 0;
  std::unique_ptr<platform::TextConsole> io;
  std::unique_ptr<platform::Clock> clock = platform::MakeSystemClock();
  std::unique_ptr<tolvane::Program> program;
  try {
    platform::CtrlBreak::InstallSignalHandler();
    io = platform::TextConsole::MakeReal(ConsoleFd(arguments, program_path));
    program = std::make_unique<tolvane::Program>(
        tolvane::ProgramServices{.io = *io,
                                 .clock = *clock,
                                 .program_path = program_path,
                                 .config_dir = {},
                                 .stdin_source = {STDIN_FILENO, {}}});
    try {
      code = program->Run(arguments);
    } catch (const platform::ProgramExit& exit) {
      code = exit.code;
    }
    // Whatever the end, the printer gets what was sent to it.
    program->DeliverPending();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  if (io) io->Finish();
  return code;
}

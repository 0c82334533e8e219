// tarnis: finds out how many soft fonts of 94 Chinese characters the printer
// holds and advises the hpSoft setting of the print driver.
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "common/platform/program_exit.h"
#include "common/platform/text_console.h"
#include "tarnis/memory_probe.h"
#include "tarnis/port_opener.h"

int main(int argc, char** argv) {
  // A printer connection that goes away is a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  tv::platform::CtrlBreak::InstallSignalHandler();
  std::unique_ptr<tv::platform::TextConsole> console =
      tv::platform::TextConsole::MakeReal(STDOUT_FILENO);
  tv::tarnis::FdPortOpener opener([&console] { return console->ctrl_break().Pending(); },
                                  [&console] { console->screen().Flush(); });
  const std::vector<std::string> args(argv, argv + argc);
  int code = 0;
  try {
    code = tv::tarnis::RunMemoryTest(args, *console, opener);
  } catch (const tv::platform::ProgramExit& exit) {
    code = exit.code;
  }
  console->Finish();
  return code;
}

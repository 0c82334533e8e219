// A small program that shows the console layout on the real terminal: a
// banner, a scrolling console window and a status line, and a key read.
// Keys are echoed as their codes until ESC; Ctrl-C ends it with "^C".
#include <cstdio>
#include <string>

#include "common/platform/program_exit.h"
#include "common/platform/text_console.h"

namespace {

int Run(tv::platform::TextConsole& io) {
  tv::platform::Screen& screen = io.screen();
  io.ctrl_break().SetEnabled(false);
  screen.ClrScr();
  io.SetAttr(tv::platform::kWhite);
  io.WriteLine("Console demo v1.0");
  io.WriteLine("A banner, a console window and a status line");
  io.GotoXY(1, 4);
  io.SetAttr(tv::platform::kLightGrey);
  io.GotoXY(1, screen.Rows());
  io.Write("To stop, press CTRL-BREAK...");
  screen.Window(1, 4, tv::platform::kScreenColumns, screen.Rows() - 1);
  io.ctrl_break().SetEnabled(true);
  for (int i = 1; i <= screen.Rows(); ++i) io.WriteLine("window line " + std::to_string(i));
  io.Write("Press keys (ESC ends): ");
  for (;;) {
    const int key = io.ReadKey();
    if (key == tv::platform::kKeyEsc) break;
    io.Write(std::to_string(key) + " ");
  }
  io.WriteLine();
  io.WriteLine("Done.");
  return 0;
}

}  // namespace

int main() {
  tv::platform::CtrlBreak::InstallSignalHandler();
  auto io = tv::platform::TextConsole::MakeReal(1);
  int code;
  try {
    code = Run(*io);
  } catch (const tv::platform::ProgramExit& exit) {
    code = exit.code;
  }
  io->Finish();
  return code;
}

#include "tolvane/driver/console.h"

#include "common/platform/program_exit.h"
#include "common/text_util.h"

namespace tv::tolvane {

namespace {

constexpr size_t kFatalMessageLimit = 255;
constexpr size_t kPromptLimit = 80;
// The end of a printing-error prompt that nobody can answer: an abort that
// nobody chose is not a success.
constexpr int kUnansweredPromptExitCode = 1;

}  // namespace

Console::Console(platform::TextConsole& io, const PrintSettings& settings)
    : io_(io), settings_(settings) {}

void Console::ShowStatusLine() {
  platform::Screen& screen = io_.screen();
  screen.Window(1, 1, screen.Columns(), screen.Rows());
  io_.GotoXY(1, screen.Rows());
  io_.SetAttr(platform::kLightGrey);
  io_.Write(kStatusLineText);
  io_.ClrEol();
}

void Console::OpenConsoleWindow() {
  platform::Screen& screen = io_.screen();
  screen.Window(1, 4, screen.Columns(), screen.Rows() - 1);
}

void Console::Beep() {
  if (!settings_.BEEP) return;
  io_.screen().Flush();  // what the beep is about shows first
  io_.speaker().Tone(1600, 200);
  io_.speaker().Tone(800, 400);
}

void Console::FatalError(std::string_view message) {
  Beep();
  io_.Write("\r\nError: ");
  io_.Write(message.substr(0, kFatalMessageLimit));
  io_.WriteLine();
  throw platform::ProgramExit{1};
}

void Console::Stop(const tv::Error& error) {
  if (error.kind == tv::ErrorKind::kRunTime)
    platform::RunTimeErrorStop(error.run_time_error, error.message);
  FatalError(error.message);
}

int Console::StatusLinePrompt(std::string_view message) {
  // A Ctrl-Break that came before the prompt is seen in the console window,
  // where the cursor is, not on the status line.
  io_.Write({});
  platform::Screen& screen = io_.screen();
  const ConsolePosition where = Where();
  const int left = screen.WindowLeft(), top = screen.WindowTop();
  const int right = screen.WindowRight(), bottom = screen.WindowBottom();
  const uint8_t attr = screen.Attr();

  screen.Window(1, screen.Rows(), screen.Columns(), screen.Rows());
  io_.SetAttr(platform::kWhite);
  // The row is cleared first: a message of the full 80 bytes leaves the
  // cursor on its last character.
  io_.ClrEol();
  screen.WriteClipped(message.substr(0, kPromptLimit));
  Beep();
  // Ctrl-C is acted on once the status line and the window are back, so
  // that "^C" shows in the console window.
  int key = io_.ReadKeyKeepingBreak();
  if (key == 0 && !io_.ctrl_break().Pending()) key = io_.ReadKeyKeepingBreak();

  // Put back with the screen's own writes, which leave a Ctrl-Break for
  // the console window.
  io_.SetAttr(platform::kLightGrey);
  io_.GotoXY(1, 1);
  screen.Write(kStatusLineText);
  screen.ClrEol();
  screen.Window(left, top, right, bottom);
  GotoXY(where);
  io_.SetAttr(attr);
  io_.Write({});  // a Ctrl-Break during the wait ends the program here
  if (key >= 0 && key <= 0x7F)
    key = static_cast<unsigned char>(tv::UpperCaseChar(static_cast<char>(key)));
  return key;
}

void Console::PrintingErrorPrompt() {
  if (StatusLinePrompt(kPrintingErrorText) != platform::kKeyEsc) return;
  io_.Write("\r\n*Aborted*");
  io_.WriteLine();
  throw platform::ProgramExit{io_.keyboard().HasTerminal() ? 0 : kUnansweredPromptExitCode};
}

}  // namespace tv::tolvane

#include "common/platform/text_console.h"

#include <unistd.h>

#include "common/platform/files.h"
#include "common/platform/program_exit.h"

namespace tv::platform {

TextConsole::TextConsole(std::unique_ptr<Screen> screen, std::unique_ptr<Keyboard> keyboard,
                         std::unique_ptr<Speaker> speaker)
    : screen_(std::move(screen)), keyboard_(std::move(keyboard)), speaker_(std::move(speaker)) {}

TextConsole::~TextConsole() {
  if (registered_) SetRunTimeErrorScreen(nullptr, false);
}

std::unique_ptr<TextConsole> TextConsole::MakeReal(int fd) {
  // Asked once: the screen, the bell and the error messages all follow it.
  const bool is_terminal = isatty(fd);
  ScreenChoice choice = MakeScreenBackend(fd, is_terminal);
  auto console = std::make_unique<TextConsole>(
      std::make_unique<Screen>(choice.rows, std::move(choice.backend)), MakeTerminalKeyboard(),
      MakeTerminalSpeaker(fd, is_terminal));
  // A run-time error message shows on this screen, in its place: on the
  // screen itself when standard error is the same terminal (its last
  // repaint would write over a message written beside it).
  const std::optional<FileId> screen_file = FileIdOfDescriptor(fd);
  const bool on_stderr =
      is_terminal && isatty(STDERR_FILENO) && screen_file == FileIdOfDescriptor(STDERR_FILENO);
  SetRunTimeErrorScreen(&console->screen(), on_stderr);
  console->registered_ = true;
  return console;
}

void TextConsole::CheckBreak() {
  if (!ctrl_break_.Pending()) return;
  ctrl_break_.ClearPending();
  keyboard_->Flush();
  screen_->Write("^C\r\n");
  throw ProgramExit{255};
}

void TextConsole::Write(std::string_view text) {
  CheckBreak();
  screen_->Write(text);
}

void TextConsole::WriteLine(std::string_view text) {
  CheckBreak();
  screen_->Write(text);
  screen_->Write("\r\n");
}

void TextConsole::ClrEol() {
  CheckBreak();
  screen_->ClrEol();
}

void TextConsole::GotoXY(int x, int y) { screen_->GotoXY(x, y); }
int TextConsole::WhereX() const { return screen_->WhereX(); }
int TextConsole::WhereY() const { return screen_->WhereY(); }
void TextConsole::SetAttr(uint8_t attr) { screen_->SetAttr(attr); }

int TextConsole::ReadKey() {
  const int key = ReadKeyKeepingBreak();
  CheckBreak();
  return key;
}

int TextConsole::ReadKeyKeepingBreak() {
  CheckBreak();
  screen_->AwaitingKey();
  const int key = keyboard_->ReadKey();
  // Ctrl-C typed as a key is a Ctrl-Break press; the second code of an
  // extended key is a scan code, never Ctrl-C.
  if (key == kKeyCtrlC && !after_extended_prefix_) ctrl_break_.Press();
  after_extended_prefix_ = key == 0 && !after_extended_prefix_;
  return key;
}

void TextConsole::Finish() { screen_->Finish(); }

}  // namespace tv::platform

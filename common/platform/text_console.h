// The text console of a program: the screen, the keyboard, the speaker and
// the Ctrl-Break state together. Every console write and key read first
// looks at the Ctrl-Break pending flag: when it is set, the keyboard buffer
// is emptied, "^C" and a line end are written, and the program ends with
// exit code 255.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/platform/ctrl_break.h"
#include "common/platform/keyboard.h"
#include "common/platform/screen.h"
#include "common/platform/speaker.h"

namespace tv::platform {

class TextConsole {
 public:
  TextConsole(std::unique_ptr<Screen> screen, std::unique_ptr<Keyboard> keyboard,
              std::unique_ptr<Speaker> speaker);
  ~TextConsole();
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // The real console: screen on `fd` (standard output, or standard error
  // when standard output carries printer data), keys from /dev/tty.
  static std::unique_ptr<TextConsole> MakeReal(int fd);

  Screen& screen() { return *screen_; }
  Keyboard& keyboard() { return *keyboard_; }
  Speaker& speaker() { return *speaker_; }
  CtrlBreak& ctrl_break() { return ctrl_break_; }

  void Write(std::string_view text);           // checks Ctrl-Break first
  void WriteLine(std::string_view text = {});  // text, then "\r\n"
  void ClrEol();
  void GotoXY(int x, int y);
  int WhereX() const;
  int WhereY() const;
  void SetAttr(uint8_t attr);
  // Reads one key code (0 then the scan code for an extended key); checks
  // Ctrl-Break before and after the wait.
  int ReadKey();
  // Like ReadKey, but a Ctrl-Break that comes during the wait is left
  // pending, for the caller to act on at its next console write once it
  // has put the screen back (a prompt on the status line).
  int ReadKeyKeepingBreak();
  // Ends the use of the terminal; safe to call more than once. The keyboard
  // gives the terminal its modes back when it is destroyed.
  void Finish();

 private:
  void CheckBreak();

  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Speaker> speaker_;
  CtrlBreak ctrl_break_;
  bool after_extended_prefix_ = false;
  bool registered_ = false;  // the screen of run-time error messages
};

}  // namespace tv::platform

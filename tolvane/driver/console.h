// The operator console of the print driver: the screen layout (banner rows
// 1..3, the console window from row 4 to the row above the status line, the
// status line on the last row), the beep, the fatal error, the status-line
// prompt and the printing-error prompt.
#pragma once

#include <string>
#include <string_view>

#include "common/expected.h"
#include "common/platform/text_console.h"
#include "tolvane/core/settings.h"

namespace tv::tolvane {

inline constexpr const char kStatusLineText[] = "To stop printing, press CTRL-BREAK...";
inline constexpr const char kPrintingErrorText[] =
    "Printing error.  Press any key to retry, or ESC to abort...";

// A cursor position within the console window (column 1..80, row 1..).
struct ConsolePosition {
  int x = 1;
  int y = 1;
};

class Console {
 public:
  Console(platform::TextConsole& io, const PrintSettings& settings);

  platform::TextConsole& io() { return io_; }

  // Text at the cursor (checks Ctrl-Break first, as every console write).
  void Write(std::string_view text) { io_.Write(text); }
  void WriteLine(std::string_view text = {}) { io_.WriteLine(text); }
  void ClrEol() { io_.ClrEol(); }
  ConsolePosition Where() const { return {io_.WhereX(), io_.WhereY()}; }
  void GotoXY(ConsolePosition p) { io_.GotoXY(p.x, p.y); }

  // The end of the start-up: the status line on the last row, then the
  // console window from row 4 to the row above it, cursor at its top-left.
  void ShowStatusLine();
  void OpenConsoleWindow();

  // 1600 Hz for 200 ms, then 800 Hz for 400 ms, when BEEP is on.
  void Beep();
  // Beep, "\r\nError: ", the message and a line end; exit code 1.
  [[noreturn]] void FatalError(std::string_view message);
  // The end for an error that a layer below returned: a run-time error
  // stop with its number, or else FatalError with its message.
  [[noreturn]] void Stop(const tv::Error& error);
  // Shows the message in white on the status line, beeps, waits for a key
  // (an extended key gives its second code), restores the status line and
  // the cursor, and returns the key with a..z upper-cased.
  int StatusLinePrompt(std::string_view message);
  // Returns when the operator asks for a retry; ESC writes "\r\n*Aborted*"
  // and a line end and ends the program with exit code 0.
  void PrintingErrorPrompt();

 private:
  platform::TextConsole& io_;
  const PrintSettings& settings_;
};

}  // namespace tv::tolvane

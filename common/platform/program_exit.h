// The one way a program of the suite ends before returning from main: a
// ProgramExit carrying the exit code, caught only by main (and by tests that
// observe an ending without forking). No other exceptions are used.
#pragma once

#include <string>

namespace tv::platform {

struct ProgramExit {
  int code;
};

// Run-time error numbers, one table in one place.
enum RunTimeError : int {
  kFileNotFound = 2,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kOutOfMemory = 203,
};

class Screen;

// Writes "Runtime error N" (and the detail, when given, on the same line) to
// standard error and ends the program with exit code N. With a screen
// registered, the line the cursor is on is finished first, so the message
// comes after what the screen showed; when the screen is on the terminal
// that standard error goes to, the message is written on the screen, where
// the end of the program leaves it.
[[noreturn]] void RunTimeErrorStop(int number, const std::string& detail = "");

// The program's screen for run-time error messages (nullptr: none), and
// whether it shows on standard error's terminal.
void SetRunTimeErrorScreen(Screen* screen, bool on_standard_error);

}  // namespace tv::platform

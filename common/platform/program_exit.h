// The one way a program of the suite ends before returning from main: a
// ProgramExit carrying the exit code, caught only by main (and by tests that
// observe an ending without forking). No other exceptions are used.
#pragma once

#include <string>

namespace platform {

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

// Writes "Runtime error N" (and the detail, when given, on the same line) to
// standard error and ends the program with exit code N.
[[noreturn]] void RunTimeErrorStop(int number, const std::string& detail = "");

}  // namespace platform

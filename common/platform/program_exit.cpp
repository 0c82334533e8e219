/*
 * Reports a run-time error in one place, the registered screen or standard error, then throws
 * ProgramExit with the number as its code. The screen is only pointed to, not owned.
 */
#include "common/platform/program_exit.h"

#include <cstdio>

#include "common/platform/screen.h"

namespace tv::platform {
namespace {

Screen* g_screen = nullptr;
bool g_screen_on_stderr = false;
bool g_stopping = false;  // a failure of the screen itself while stopping

}  // namespace

void SetRunTimeErrorScreen(Screen* screen, bool on_standard_error) {
  g_screen = screen;
  g_screen_on_stderr = on_standard_error;
}

void RunTimeErrorStop(int number, const std::string& detail) {
  const std::string message =
      "Runtime error " + std::to_string(number) + (detail.empty() ? std::string() : ": " + detail);
  bool shown = false;
  if (g_screen != nullptr && !g_screen->Finished() && !g_stopping) {
    // Writing or flushing the screen can fail and call this function again; the flag sends that
    // inner call straight to standard error instead of back into the failing screen.
    g_stopping = true;
    if (g_screen->CursorColumn() != g_screen->WindowLeft()) g_screen->Write("\r\n");
    if (g_screen_on_stderr) {
      g_screen->Write(message + "\r\n");
      shown = true;
    }
    g_screen->Flush();
    g_stopping = false;
  }
  std::fflush(stdout);
  if (!shown) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
  }
  throw ProgramExit{number};
}

}  // namespace tv::platform

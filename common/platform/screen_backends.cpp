#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/platform/ansi_screen.h"
#include "common/platform/plain_screen.h"
#include "common/platform/screen.h"

namespace tv::platform {

namespace {
constexpr int kMinRows = 24;
constexpr int kPlainRows = 25;
}  // namespace

ScreenChoice MakeScreenBackend(int fd) { return MakeScreenBackend(fd, isatty(fd)); }

ScreenChoice MakeScreenBackend(int fd, bool is_terminal) {
  if (!is_terminal) {
    // Output to a file or pipe while an operator sits at a terminal: the
    // prompts that wait for a key are shown on that terminal as well.
    const int prompt_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return {kPlainRows, MakePlainBackend(fd, prompt_fd)};
  }
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return {kPlainRows, MakePlainBackend(fd)};
  winsize size{};
  int rows = kPlainRows, columns = kScreenColumns;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  // The layout needs 80 columns and 24 rows; a smaller terminal gets plain
  // lines, which it can show.
  if (columns < kScreenColumns || rows < kMinRows) return {kPlainRows, MakePlainBackend(fd)};
  AnsiOptions options;
  options.rows = rows;
  options.columns = columns;
  options.utf8 = EnvironmentWantsUtf8();
  return {rows, MakeAnsiBackend(fd, options)};
}

}  // namespace tv::platform

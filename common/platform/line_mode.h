// Text typed at a terminal, read the way a user expects a line-by-line
// prompt: while a LineMode lives, the terminal of `fd` (when it is one)
// reads in its line mode with echo, so that typing shows, Backspace edits
// and Ctrl-D ends the text; the modes it had come back after.
#pragma once

#include <termios.h>

namespace tv::platform {

class LineMode {
 public:
  explicit LineMode(int fd);
  ~LineMode();
  LineMode(const LineMode&) = delete;
  LineMode& operator=(const LineMode&) = delete;

  // Whether `fd` is a terminal (and so the modes were changed).
  bool on_terminal() const { return on_terminal_; }

 private:
  int fd_;
  bool on_terminal_ = false;
  termios saved_{};
};

}  // namespace tv::platform

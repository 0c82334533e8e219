/*
 * Switches a terminal to echoed line input for an object's lifetime; the destructor restores the
 * saved modes only if that switch succeeded.
 */
#include "common/platform/line_mode.h"

#include <unistd.h>

namespace tv::platform {

LineMode::LineMode(int fd) : fd_(fd) {
  if (!isatty(fd) || tcgetattr(fd, &saved_) != 0) return;
  termios line = saved_;
  line.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG;
  line.c_iflag |= ICRNL;
  line.c_oflag |= OPOST | ONLCR;
  on_terminal_ = tcsetattr(fd, TCSANOW, &line) == 0;
}

LineMode::~LineMode() {
  if (on_terminal_) tcsetattr(fd_, TCSANOW, &saved_);
}

}  // namespace tv::platform

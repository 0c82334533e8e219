/*
 * Makes a tone either a bell byte followed by a pause of the requested length, or nothing at all,
 * depending on whether the descriptor is a terminal.
 */
#include "common/platform/speaker.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace tv::platform {

namespace {

class TerminalBell : public Speaker {
 public:
  explicit TerminalBell(int fd) : fd_(fd) {}
  void Tone(int /*hertz*/, int milliseconds) override {
    const char bell = '\a';
    // A write interrupted by a signal is repeated; after other errors the pause still follows.
    while (write(fd_, &bell, 1) < 0 && errno == EINTR) {
    }
    if (milliseconds <= 0) return;
    // Nanoseconds must stay below one second, hence the split: 1500 ms gives 1 s and 500000000 ns.
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // A signal (Ctrl-Break) cuts the pause short; the console sees it next.
    nanosleep(&pause, nullptr);
  }

 private:
  int fd_;
};

class Silence : public Speaker {
 public:
  void Tone(int, int) override {}
};

}  // namespace

std::unique_ptr<Speaker> MakeTerminalSpeaker(int fd) { return MakeTerminalSpeaker(fd, isatty(fd)); }

std::unique_ptr<Speaker> MakeTerminalSpeaker(int fd, bool is_terminal) {
  if (is_terminal) return std::make_unique<TerminalBell>(fd);
  return std::make_unique<Silence>();
}

}  // namespace tv::platform

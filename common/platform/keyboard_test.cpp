#include "common/platform/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tv::platform {
namespace {

// Runs the terminal keyboard in a child process whose controlling terminal
// is a new pseudo-terminal, types `typed` on it (each piece after a pause),
// and returns the key codes the child read, then whether the child found
// the terminal modes as they were before once the keyboard was gone.
struct Typed {
  std::vector<int> keys;
  bool modes_restored = false;
};

Typed TypeOnTerminal(const std::vector<std::string>& typed, int reads) {
  Typed result;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return result;
  int report[2];
  if (pipe(report) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    close(report[0]);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    termios before;
    tcgetattr(slave, &before);
    {
      std::unique_ptr<Keyboard> keyboard = MakeTerminalKeyboard();
      const char ready = 'r';
      (void)!write(report[1], &ready, 1);
      for (int i = 0; i < reads; ++i) {
        const unsigned char key = static_cast<unsigned char>(keyboard->ReadKey());
        (void)!write(report[1], &key, 1);
      }
    }
    termios after;
    tcgetattr(slave, &after);
    const char restored = (after.c_lflag == before.c_lflag) ? 'y' : 'n';
    (void)!write(report[1], &restored, 1);
    _exit(0);
  }
  close(slave);
  close(report[1]);
  char ready;
  if (read(report[0], &ready, 1) == 1) {
    for (const std::string& piece : typed) {
      usleep(150 * 1000);  // longer than an escape sequence may take
      (void)!write(master, piece.data(), piece.size());
    }
  }
  unsigned char byte;
  std::vector<unsigned char> bytes;
  while (read(report[0], &byte, 1) == 1) bytes.push_back(byte);
  waitpid(child, nullptr, 0);
  close(report[0]);
  close(master);
  if (bytes.empty()) return result;
  result.modes_restored = bytes.back() == 'y';
  result.keys.assign(bytes.begin(), bytes.end() - 1);
  return result;
}

TEST(TerminalKeyboardTest, ReadsKeysAndSequencesAsOnThePc) {
  // Alt+x comes as ESC and "x" at once: the key x, not ESC.
  const Typed typed = TypeOnTerminal(
      {"a", "\x1b[5~", "\x1b", "\x1bOP", "\r", "\x7f", "\x03", "\x1b[6~", "\x1bx"}, 12);
  const std::vector<int> expected = {'a',  0,    kScanPgUp, kKeyEsc, 0,         59,
                                     '\r', '\b', kKeyCtrlC, 0,       kScanPgDn, 'x'};
  EXPECT_EQ(typed.keys, expected);
  EXPECT_TRUE(typed.modes_restored);
}

}  // namespace
}  // namespace tv::platform

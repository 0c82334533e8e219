#include "common/platform/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/platform/process_signals.h"
#include "common/platform/terminal_keys.h"

namespace tv::platform {

int ScriptedKeyboard::ReadKey() {
  ++reads_;
  if (keys_.empty()) return kKeyEsc;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

namespace {

// How long the bytes of one escape sequence may take to arrive.
constexpr int kSequenceWaitMs = 50;
// How often a wait for a key looks at the Ctrl-Break flag and at whether
// the program came to the foreground.
constexpr int kPollMs = 200;
constexpr size_t kMaxSequence = 16;

class NoTerminalKeyboard : public Keyboard {
 public:
  int ReadKey() override { return kKeyEsc; }
  void Flush() override {}
  bool HasTerminal() const override { return false; }
};

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(int fd, const termios& saved, SignalKeys signal_keys)
      : fd_(fd), saved_(saved), signal_keys_(signal_keys) {
    if (signal_keys_ == SignalKeys::kAsSignals) signals::MakeInterruptFatal();
    EnsureMode();
  }

  ~TerminalKeyboard() override {
    if (mode_set_) {
      tcsetattr(fd_, TCSANOW, &saved_);
      signals::ClearTerminalModesToRestore();
    }
    close(fd_);
  }

  bool HasTerminal() const override { return !gone_; }

  void Flush() override {
    pending_.clear();
    if (!gone_ && Foreground()) tcflush(fd_, TCIFLUSH);
  }

  int ReadKey() override {
    if (!pending_.empty()) {
      const int key = pending_.front();
      pending_.pop_front();
      return key;
    }
    KeyWait wait(*this);
    for (;;) {
      if (gone_) return kKeyEsc;
      // A Ctrl-Break while waiting ends the wait; the console acts on it.
      if (signals::BreakSignalWaiting()) return kKeyCtrlC;
      if (!mode_set_ || signals::ContinuedCount() != continued_) {
        // First use, or back from a stop (which gave the terminal its modes
        // back for the time of the stop).
        continued_ = signals::ContinuedCount();
        EnsureMode();
        SetSignalKeys(false);
      }
      if (!mode_set_) {  // in the background: wait until brought forward
        poll(nullptr, 0, kPollMs);
        continue;
      }
      int byte = ReadByte(kPollMs);
      if (byte == kTimeout) continue;
      if (byte == kGone) return kKeyEsc;
      if (byte == kKeyEsc) {
        const int key = ReadEscape();
        if (key >= 0) return key;
        continue;  // a sequence of no known key
      }
      if (byte == '\n') return '\r';
      if (byte == 0x7F) return '\b';
      return byte;
    }
  }

 private:
  static constexpr int kTimeout = -1;
  static constexpr int kGone = -2;

  bool Foreground() const { return tcgetpgrp(fd_) == getpgrp(); }

  // While the program waits for a key, Ctrl-C arrives as a key (code 3),
  // as on the PC; the rest of the time the terminal turns it into SIGINT,
  // so that it reaches a program that is busy printing.
  class KeyWait {
   public:
    explicit KeyWait(TerminalKeyboard& keyboard) : keyboard_(keyboard) {
      keyboard_.SetSignalKeys(false);
    }
    ~KeyWait() { keyboard_.SetSignalKeys(true); }
    KeyWait(const KeyWait&) = delete;
    KeyWait& operator=(const KeyWait&) = delete;

   private:
    TerminalKeyboard& keyboard_;
  };

  void SetSignalKeys(bool on) {
    if (signal_keys_ == SignalKeys::kAsSignals) return;  // the terminal's own
    if (!mode_set_ || gone_ || !Foreground()) return;
    if (on && (saved_.c_lflag & ISIG) == 0) return;  // the terminal had it off
    termios modes;
    if (tcgetattr(fd_, &modes) != 0) return;
    if (((modes.c_lflag & ISIG) != 0) == on) return;
    if (on) {
      modes.c_lflag |= ISIG;
    } else {
      modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    tcsetattr(fd_, TCSANOW, &modes);
  }

  void EnsureMode() {
    if (mode_set_ || gone_ || !Foreground()) return;
    termios modes = saved_;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    signals::SetTerminalModesToRestore(fd_, saved_);
    signals::SetActiveTerminalModes(modes);
    if (tcsetattr(fd_, TCSANOW, &modes) == 0) {
      mode_set_ = true;
    } else {
      signals::ClearTerminalModesToRestore();
    }
  }

  // One byte, kTimeout when none came within `wait_ms`, kGone at the end of
  // the terminal.
  int ReadByte(int wait_ms) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, wait_ms);
    if (ready < 0) return errno == EINTR ? kTimeout : Gone();
    if (ready == 0) return kTimeout;
    if (!(p.revents & POLLIN)) return Gone();
    unsigned char byte;
    const ssize_t n = read(fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return kTimeout;
    return Gone();
  }

  int Gone() {
    gone_ = true;
    return kGone;
  }

  // After an ESC byte: ESC alone, 0 (with the scan code queued) for a key's
  // escape sequence, or -1 for a sequence of no known key.
  int ReadEscape() {
    std::string sequence;
    int byte = ReadByte(kSequenceWaitMs);
    if (byte < 0) return kKeyEsc;
    if (byte == kKeyEsc) {  // ESC twice
      pending_.push_back(kKeyEsc);
      return kKeyEsc;
    }
    // ESC and a key at once is how a terminal sends Alt and that key: the
    // key, never an ESC that would abort a prompt.
    if (byte != '[' && byte != 'O') return byte == '\n' ? '\r' : byte;
    sequence += static_cast<char>(byte);
    while (!EscapeSequenceComplete(sequence) && sequence.size() < kMaxSequence) {
      byte = ReadByte(kSequenceWaitMs);
      if (byte < 0) break;
      sequence += static_cast<char>(byte);
    }
    const int scan = ScanCodeOfEscapeSequence(sequence);
    if (scan < 0) return -1;
    pending_.push_back(scan);
    return 0;
  }

  int fd_;
  termios saved_;
  SignalKeys signal_keys_;
  bool mode_set_ = false;
  int continued_ = signals::ContinuedCount();
  bool gone_ = false;
  std::deque<int> pending_;
};

}  // namespace

std::unique_ptr<Keyboard> MakeTerminalKeyboard(SignalKeys signal_keys) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::make_unique<NoTerminalKeyboard>();
  termios saved;
  if (!isatty(fd) || tcgetattr(fd, &saved) != 0) {
    close(fd);
    return std::make_unique<NoTerminalKeyboard>();
  }
  return std::make_unique<TerminalKeyboard>(fd, saved, signal_keys);
}

}  // namespace tv::platform

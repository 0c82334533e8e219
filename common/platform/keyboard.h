// Key reading without echo, in the manner of the PC keyboard: an extended
// key (function or cursor key) is read as 0 followed by its scan code.
#pragma once

#include <deque>
#include <memory>
#include <utility>

namespace tv::platform {

inline constexpr int kKeyEsc = 27;
inline constexpr int kScanPgUp = 73;
inline constexpr int kScanPgDn = 81;
// Ctrl-C read as a key; the console takes it for a Ctrl-Break press.
inline constexpr int kKeyCtrlC = 3;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for a key and returns its code 0..255; an extended key gives 0
  // and its scan code on the next call.
  virtual int ReadKey() = 0;
  // Empties the keyboard buffer.
  virtual void Flush() = 0;
  // False when there is nobody to press a key (no terminal): every read
  // then returns ESC at once.
  virtual bool HasTerminal() const { return true; }
};

// What Ctrl-C, Ctrl-Z and Ctrl-\ (the terminal's signal keys) do while a
// key is awaited: arrive as keys (Ctrl-C as code 3), as on the PC; or do
// what they do on the terminal, that is end the program (SIGINT, SIGQUIT,
// the terminal's modes put back first) or suspend it (SIGTSTP).
enum class SignalKeys { kAsKeys, kAsSignals };

// Reads the controlling terminal (/dev/tty) in non-canonical mode, never
// standard input. With no terminal, every read returns ESC and
// HasTerminal() is false.
std::unique_ptr<Keyboard> MakeTerminalKeyboard(SignalKeys signal_keys = SignalKeys::kAsKeys);

// For tests: returns the given codes in order, then ESC.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::deque<int> keys = {}) : keys_(std::move(keys)) {}
  int ReadKey() override;
  void Flush() override {}
  void Push(int key) { keys_.push_back(key); }
  int reads() const { return reads_; }

 private:
  std::deque<int> keys_;
  int reads_ = 0;
};

}  // namespace tv::platform

// The one write loop of every port on a file descriptor, and the waits on a
// device that does not answer: each gives up at a pending Ctrl-Break and,
// when the options say so, after the stall time without progress.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "common/printer_port/printer_port.h"

namespace tv::printer_port {

// Counts the time since the device last made progress.
class StallTimer {
 public:
  explicit StallTimer(const PortOptions& options);
  void Progress();
  bool Expired() const;
  // How long the next wait may last: a short slice, so that a Ctrl-Break
  // that came just before the wait began is seen soon.
  int SliceMilliseconds() const;

 private:
  // The stall time; zero: none.
  std::chrono::steady_clock::duration limit_{};
  std::chrono::steady_clock::time_point last_progress_;
};

enum class WaitOutcome { kReady, kInterrupted, kStalled };

// One step of a wait on the device: shows the console, then waits for
// `fd` to become writable for at most one slice (poll), and reports a
// pending Ctrl-Break or an expired stall time. kReady: try again.
WaitOutcome WaitOnDevice(int fd, const PortOptions& options, const StallTimer& timer);

// write(2) or, on a socket, send(2) without SIGPIPE, until every byte is
// taken, the device fails, nothing goes for the stall time (no byte taken
// and, where the kernel tells, its output queue no shorter), or Ctrl-Break
// stops it. The descriptor may be non-blocking: when the device can take
// no more the loop waits for it. With `no_wait` it takes only what the
// device takes at once. A short count or an interrupted call asks
// `break_pending` before writing on, so that one Ctrl-Break stops a write
// that was cut by the signal after some bytes went.
PortWriteResult WriteToFd(int fd, const uint8_t* data, size_t size, bool is_socket,
                          const PortOptions& options, bool no_wait = false);

// Waits until the kernel's output queue of `fd` (ioctl `request`: SIOCOUTQ
// for a socket, TIOCOUTQ for a terminal line) holds at most `may_stay`
// bytes (0: every byte acknowledged). The stall time counts from the last
// time the queue got shorter. `ok` false when the connection failed or the
// wait stalled.
PortWriteResult WaitForEmptyQueue(int fd, unsigned long request, const PortOptions& options,
                                  uint64_t may_stay = 0);

// Whether the options ask to stop waiting (a pending Ctrl-Break).
bool BreakPending(const PortOptions& options);

}  // namespace tv::printer_port

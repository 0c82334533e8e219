#include "common/printer_port/fd_writer.h"

#include <errno.h>
#ifdef __linux__
#include <linux/sockios.h>
#endif
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace tv::printer_port {
namespace {

constexpr int kSliceMilliseconds = 200;
// A device that says it is ready and still takes nothing (a driver without
// a wait of its own) is tried again after this pause, not in a busy loop.
constexpr long kRetryPauseNanoseconds = 10'000'000;

void Pause() {
  timespec pause{0, kRetryPauseNanoseconds};
  nanosleep(&pause, nullptr);
}

// Whether the kernel's output queue of `fd` (a socket, a terminal line, a
// FIFO) got shorter since `*last` (-1: not known yet): a printer that
// reads slowly makes progress while the queue is too full to take a new
// byte. A FIFO takes a write only once a whole page of its buffer was
// read, which at a few hundred bytes a second takes longer than a short
// stall time, so the bytes still in it are what tells.
bool QueueShrank(int fd, bool is_socket, int* last) {
  int queued = 0;
#ifdef SIOCOUTQ
  const unsigned long request = is_socket ? SIOCOUTQ : TIOCOUTQ;
#else
  const unsigned long request = TIOCOUTQ;
  if (is_socket) return false;
#endif
  if (ioctl(fd, request, &queued) != 0) {
    struct stat st;
    if (is_socket || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) ||
        ioctl(fd, FIONREAD, &queued) != 0) {
      return false;
    }
  }
  const bool shrank = *last >= 0 && queued < *last;
  *last = queued;
  return shrank;
}

}  // namespace

StallTimer::StallTimer(const PortOptions& options)
    : last_progress_(std::chrono::steady_clock::now()) {
  if (options.stall_seconds > 0) limit_ = std::chrono::seconds(options.stall_seconds);
}

void StallTimer::Progress() { last_progress_ = std::chrono::steady_clock::now(); }

bool StallTimer::Expired() const {
  return limit_.count() > 0 && std::chrono::steady_clock::now() - last_progress_ >= limit_;
}

int StallTimer::SliceMilliseconds() const {
  if (limit_.count() <= 0) return kSliceMilliseconds;
  const auto left = limit_ - (std::chrono::steady_clock::now() - last_progress_);
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, kSliceMilliseconds));
}

bool BreakPending(const PortOptions& options) {
  return options.break_pending && options.break_pending();
}

WaitOutcome WaitOnDevice(int fd, const PortOptions& options, const StallTimer& timer) {
  if (BreakPending(options)) return WaitOutcome::kInterrupted;
  if (timer.Expired()) return WaitOutcome::kStalled;
  if (options.before_wait) options.before_wait();
  pollfd p{fd, POLLOUT, 0};
  const int ready = poll(&p, 1, timer.SliceMilliseconds());
  if (ready < 0 && errno == EINTR) {
    return BreakPending(options) ? WaitOutcome::kInterrupted : WaitOutcome::kReady;
  }
  return WaitOutcome::kReady;
}

PortWriteResult WaitForEmptyQueue(int fd, unsigned long request, const PortOptions& options,
                                  uint64_t may_stay) {
  PortWriteResult result;
  StallTimer timer(options);
  int last = -1;
  // Short pauses first: a queue that empties soon costs the page end little.
  long pause_ns = 100'000;
  for (;;) {
    int queued = 0;
    if (ioctl(fd, request, &queued) != 0) return result;  // nothing to tell
    // A connection that failed has its queue dropped: that is no success.
    pollfd p{fd, 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      result.ok = false;
      return result;
    }
    if (queued <= 0 || static_cast<uint64_t>(queued) <= may_stay) return result;
    if (last < 0 || queued < last) timer.Progress();
    last = queued;
    if (BreakPending(options)) {
      result.interrupted = true;
      return result;
    }
    if (timer.Expired()) {
      result.ok = false;
      result.stalled = true;
      return result;
    }
    if (options.before_wait) options.before_wait();
    timespec pause{0, pause_ns};
    nanosleep(&pause, nullptr);
    pause_ns = std::min(pause_ns * 2, 20'000'000L);
  }
}

PortWriteResult WriteToFd(int fd, const uint8_t* data, size_t size, bool is_socket,
                          const PortOptions& options, bool no_wait) {
  PortWriteResult result;
  StallTimer timer(options);
  bool waited = false;
  int queued = -1;
  while (result.taken < size) {
    const size_t left = size - result.taken;
    const ssize_t n = is_socket ? send(fd, data + result.taken, left, MSG_NOSIGNAL)
                                : write(fd, data + result.taken, left);
    if (n > 0) {
      result.taken += static_cast<size_t>(n);
      timer.Progress();
      waited = false;
      // A signal may have cut the write short after some bytes went.
      if (result.taken < size && BreakPending(options)) {
        result.interrupted = true;
        break;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (BreakPending(options)) {
        result.interrupted = true;
        break;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (no_wait) break;
      if (QueueShrank(fd, is_socket, &queued)) timer.Progress();
      // Ready by poll and still full: a device without a wait of its own.
      if (waited) Pause();
      const WaitOutcome outcome = WaitOnDevice(fd, options, timer);
      if (outcome == WaitOutcome::kInterrupted) {
        result.interrupted = true;
        break;
      }
      if (outcome == WaitOutcome::kStalled) {
        result.ok = false;
        result.stalled = true;
        break;
      }
      waited = true;
      continue;
    }
    // An error, or a device that takes nothing.
    result.ok = false;
    break;
  }
  return result;
}

}  // namespace tv::printer_port

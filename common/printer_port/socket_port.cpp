#include "common/printer_port/socket_port.h"

#include <errno.h>
#ifdef __linux__
#include <linux/sockios.h>
#endif
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/printer_port/fd_writer.h"

namespace tv::printer_port {
namespace {

// One non-blocking connect to `a`, waited for as the options say: the
// connected socket, or why there is none.
Expected<int> ConnectOne(const addrinfo& a, const PortOptions& options) {
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
  if (fd < 0) return Error{std::strerror(errno)};
  int rc;
  do {
    rc = connect(fd, a.ai_addr, a.ai_addrlen);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return fd;
  if (errno != EINPROGRESS) {
    Error refused{std::strerror(errno)};
    close(fd);
    return refused;
  }
  StallTimer timer(options);
  Error why;
  for (;;) {
    const WaitOutcome outcome = WaitOnDevice(fd, options, timer);
    if (outcome == WaitOutcome::kInterrupted) {
      why.message = "interrupted";
      break;
    }
    if (outcome == WaitOutcome::kStalled) {
      why.message = "the printer does not answer";
      break;
    }
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) so_error = errno;
    if (so_error != 0) {
      why.message = std::strerror(so_error);
      break;
    }
    // Connected once the peer's address is known.
    sockaddr_storage peer{};
    socklen_t peer_len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) == 0) return fd;
  }
  close(fd);
  return why;
}

// Tries every address of HOST:PORT in turn; the error of the last one
// tried when none connects.
Expected<int> ConnectTo(const std::string& host, const std::string& port,
                        const PortOptions& options) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (options.before_wait) options.before_wait();
  const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) return Error{gai_strerror(rc)};
  Expected<int> fd = Error{"no address"};
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    fd = ConnectOne(*a, options);
    if (fd || BreakPending(options)) break;
  }
  freeaddrinfo(found);
  return fd;
}

// A failed send closes the connection; the retry connects anew and the
// bytes go on from the first one not taken.
class SocketPort : public PrinterPort {
 public:
  SocketPort(std::string host, std::string port, int fd, const PortOptions& options)
      : host_(std::move(host)), port_(std::move(port)), fd_(fd), options_(options) {}
  ~SocketPort() override {
    if (fd_ >= 0) close(fd_);
  }
  SocketPort(const SocketPort&) = delete;
  SocketPort& operator=(const SocketPort&) = delete;

  PortWriteResult Write(const uint8_t* data, size_t size) override {
    return Send(data, size, /*no_wait=*/false);
  }
  PortWriteResult WriteAvailable(const uint8_t* data, size_t size) override {
    return Send(data, size, /*no_wait=*/true);
  }
  PortWriteResult Drain() override { return DrainTo(0); }
  PortWriteResult DrainTo(uint64_t may_stay) override {
    if (fd_ < 0) return {0, false};
#ifdef SIOCOUTQ
    PortWriteResult result = WaitForEmptyQueue(fd_, SIOCOUTQ, options_, may_stay);
    // A connection that failed while its bytes were on the way was reset:
    // the printer discarded what it had not printed.
    if (!result.ok && !result.stalled) return Lost();
    if (result.ok && !result.interrupted) {
      acknowledged_ = std::max(acknowledged_, sent_ - std::min(sent_, may_stay));
      UpdateAcknowledged();
    }
    return result;
#else
    return {};
#endif
  }
  PortWriteResult Finish() override {
    if (fd_ < 0) return {0, false};
    if (!half_closed_) {
      if (shutdown(fd_, SHUT_WR) != 0) return Lost();
      half_closed_ = true;
    }
    StallTimer timer(options_);
    int last_queued = -1;
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return PrinterClosed(timer);
      if (n > 0) {
        timer.Progress();
        if (sink_) sink_(std::string_view(buffer, static_cast<size_t>(n)));
        continue;  // a status report; nothing here answers it
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return Lost();
#ifdef SIOCOUTQ
      // The printer acknowledging the last bytes (and the close) is
      // progress too.
      int queued = 0;
      if (ioctl(fd_, SIOCOUTQ, &queued) == 0 && (last_queued < 0 || queued < last_queued)) {
        timer.Progress();
        last_queued = queued;
      }
#endif
      if (BreakPending(options_)) return {0, true, true};
      if (timer.Expired()) return {0, false, false, true};
      if (options_.before_wait) options_.before_wait();
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, timer.SliceMilliseconds());
    }
  }
  bool HasBackChannel() const override { return true; }
  void SetBackChannel(std::function<void(std::string_view)> sink) override {
    sink_ = std::move(sink);
  }
  PortWriteResult AwaitBackChannel() override {
    if (fd_ < 0) return {0, false};
    PortOptions options = options_;
    if (options.stall_seconds <= 0) options.stall_seconds = 300;
    StallTimer timer(options);
    for (;;) {
      switch (ReadBack()) {
        case BackChannel::kRead:
          return {};
        case BackChannel::kClosed:
        case BackChannel::kFailed:
          return Lost();
        case BackChannel::kNothing:
          break;
      }
      if (BreakPending(options)) return {0, true, true};
      if (timer.Expired()) return {0, false, false, true};
      if (options.before_wait) options.before_wait();
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, timer.SliceMilliseconds());
    }
  }
  std::optional<uint64_t> Acknowledged() override {
    UpdateAcknowledged();
    return acknowledged_;
  }
  unsigned Connection() const override { return connection_; }
  bool PrepareRetry() override {
    if (fd_ < 0) {
      if (const Expected<int> fd = ConnectTo(host_, port_, options_)) {
        fd_ = *fd;
        ++connection_;
        sent_ = 0;
        acknowledged_ = 0;
        half_closed_ = false;
      }
    }
    return fd_ >= 0;
  }
  int Fd() const override { return fd_; }
  bool Close() override {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    // Everything written is sent before the connection goes.
    shutdown(fd, SHUT_WR);
    return close(fd) == 0 || errno == EINTR;
  }

 private:
  PortWriteResult Send(const uint8_t* data, size_t size, bool no_wait) {
    if (fd_ < 0) return {0, false};
    UpdateAcknowledged();
    ReadBack();
    PortWriteResult result = WriteToFd(fd_, data, size, /*is_socket=*/true, options_, no_wait);
    sent_ += result.taken;
    UpdateAcknowledged();
    ReadBack();
    if (!result.ok && !result.stalled) Disconnect();
    return result;
  }

  // What the kernel still holds unacknowledged tells how much the printer
  // acknowledged. A connection that failed has its queue dropped, so the
  // last count from before the failure stands.
  void UpdateAcknowledged() {
#ifdef SIOCOUTQ
    int queued = 0;
    if (fd_ < 0 || ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0) return;
    pollfd p{fd_, 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0) return;
    const uint64_t acknowledged = sent_ - std::min<uint64_t>(sent_, static_cast<uint64_t>(queued));
    if (acknowledged > acknowledged_) acknowledged_ = acknowledged;
#endif
  }

  enum class BackChannel { kNothing, kRead, kClosed, kFailed };
  // Reads what the printer sent, without waiting, and gives it to the sink
  // (without one it is read and dropped, so that it never fills the
  // connection).
  BackChannel ReadBack() {
    BackChannel outcome = BackChannel::kNothing;
    char buffer[4096];
    while (fd_ >= 0) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        if (sink_) sink_(std::string_view(buffer, static_cast<size_t>(n)));
        outcome = BackChannel::kRead;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // The reports that came before the end are the sink's all the same.
      if (outcome == BackChannel::kNothing) {
        outcome = n == 0 ? BackChannel::kClosed : BackChannel::kFailed;
      }
      break;
    }
    return outcome;
  }

  void Disconnect() {
    // What the printer reported before the connection went still counts.
    if (sink_) ReadBack();
    close(fd_);
    fd_ = -1;
  }
  // The printer has closed its side after Finish closed ours. Closed after
  // ours, it read everything. Closed before ours, it may have stopped
  // reading before the end: what reached it after its close is answered
  // with a reset, and only its acknowledgement of our close shows that it
  // had read every byte; so the connection is waited out first.
  PortWriteResult PrinterClosed(StallTimer& timer) {
#if defined(__linux__) && defined(TCP_INFO)
    for (;;) {
      tcp_info info{};
      socklen_t len = sizeof info;
      if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
          info.tcpi_state != TCP_LAST_ACK)
        break;
      if (BreakPending(options_)) return {0, true, true};
      if (timer.Expired()) return Lost();
      pollfd p{fd_, 0, 0};  // a reset or the end of the connection wakes it
      poll(&p, 1, std::min(timer.SliceMilliseconds(), 20));
    }
#endif
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) return Lost();
    Disconnect();
    return {};
  }

  // A reset: the printer discarded what it had not printed.
  PortWriteResult Lost() {
    Disconnect();
    PortWriteResult result{0, false};
    result.lost = true;
    return result;
  }

  std::string host_;
  std::string port_;
  int fd_;
  PortOptions options_;
  unsigned connection_ = 1;
  uint64_t sent_ = 0;          // bytes of this connection the kernel took
  uint64_t acknowledged_ = 0;  // of them, acknowledged by the printer
  bool half_closed_ = false;   // Finish closed the sending side
  std::function<void(std::string_view)> sink_;
};

}  // namespace

Expected<std::unique_ptr<PrinterPort>> OpenSocketPort(const std::string& host,
                                                      const std::string& port,
                                                      const PortOptions& options) {
  const Expected<int> fd = ConnectTo(host, port, options);
  if (!fd) return Error{"socket://" + host + ":" + port + ": " + fd.error()};
  return std::unique_ptr<PrinterPort>(std::make_unique<SocketPort>(host, port, *fd, options));
}

}  // namespace tv::printer_port

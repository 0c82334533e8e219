/*
 * Turns an output name into an open port and moves bytes through it. OpenPrinterPort tries the
 * standard output, then a network name, then a device or path, and wraps the descriptor in one of
 * two port classes. Both write through WriteAll, which reports how many bytes were taken, so a
 * caller can go on from the first byte not taken. After a failure PrepareRetry comes before the
 * next write: a socket port reconnects there, while a descriptor port only tells whether it is
 * still open.
 */
#include "tolvane/printer/printer_port.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "common/devctl/device_control.h"
#include "common/platform/files.h"

namespace tolvane {
namespace {

constexpr std::string_view kSocketPrefix = "socket://";
constexpr const char kDefaultPrinterPort[] = "9100";

// write(2) until every byte is taken or the device fails. A write that
// takes nothing counts as a failure, so a stalled device cannot spin here.
PortWriteResult WriteAll(int fd, const uint8_t* data, size_t size, bool is_socket) {
  PortWriteResult result;
  while (result.taken < size) {
    ssize_t n;
    if (is_socket) {
      // MSG_NOSIGNAL makes a send on a broken connection return an error; otherwise SIGPIPE would
      // end the program by default.
      n = send(fd, data + result.taken, size - result.taken, MSG_NOSIGNAL);
    } else {
      n = write(fd, data + result.taken, size - result.taken);
    }
    // A signal ends the loop with ok still true, which sets it apart from a device failure.
    // Earlier progress stays counted: if 1000 of 3000 bytes went out first, taken is 1000.
    if (n < 0 && errno == EINTR) {
      result.interrupted = true;
      break;
    }
    if (n <= 0) {
      result.ok = false;
      break;
    }
    result.taken += static_cast<size_t>(n);
  }
  return result;
}

// A file or device opened by name, or the standard output.
class FdPort : public PrinterPort {
 public:
  // With `owned` false, as for the standard output, neither Close nor the destructor closes the
  // descriptor; Close merely detaches the port from it.
  FdPort(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~FdPort() override {
    if (owned_ && fd_ >= 0) close(fd_);
  }
  PortWriteResult Write(const uint8_t* data, size_t size) override {
    if (fd_ < 0) return {0, false};
    return WriteAll(fd_, data, size, false);
  }
  bool PrepareRetry() override { return fd_ >= 0; }
  int Fd() const override { return fd_; }
  bool Close() override {
    if (fd_ < 0) return true;
    const int fd = fd_;
    // Cleared before closing, so that the destructor or a second Close cannot close the same
    // number again after it has been reused.
    fd_ = -1;
    if (!owned_) return true;
    return close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
  bool owned_;
};

// Tries the resolved addresses in order and returns the first socket that connects, or -1 when the
// lookup or every address fails. The caller owns the descriptor.
int ConnectTo(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc;
    do {
      rc = connect(fd, a->ai_addr, a->ai_addrlen);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) break;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  return fd;
}

// A network printer: raw TCP. A failed send closes the connection; the
// retry connects anew and the bytes go on from the first one not taken.
class SocketPort : public PrinterPort {
 public:
  SocketPort(std::string host, std::string port, int fd)
      : host_(std::move(host)), port_(std::move(port)), fd_(fd) {}
  ~SocketPort() override {
    if (fd_ >= 0) close(fd_);
  }
  PortWriteResult Write(const uint8_t* data, size_t size) override {
    if (fd_ < 0) return {0, false};
    PortWriteResult result = WriteAll(fd_, data, size, true);
    // Only a failure drops the connection; an interrupted write keeps it. With fd_ at -1, writes
    // fail at once until PrepareRetry has connected again.
    if (!result.ok) {
      close(fd_);
      fd_ = -1;
    }
    return result;
  }
  bool PrepareRetry() override {
    if (fd_ < 0) fd_ = ConnectTo(host_, port_);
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
  std::string host_;
  std::string port_;
  int fd_;
};

// "socket://" in any case.
bool HasSocketPrefix(std::string_view name) {
  if (name.size() < kSocketPrefix.size()) return false;
  for (size_t i = 0; i < kSocketPrefix.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSocketPrefix[i]) return false;
  }
  return true;
}

}  // namespace

bool ParseSocketName(std::string_view name, std::string* host, std::string* port) {
  if (!HasSocketPrefix(name)) return false;
  std::string_view rest = name.substr(kSocketPrefix.size());
  std::string_view host_part;
  std::string_view port_part;
  if (!rest.empty() && rest.front() == '[') {
    // The brackets keep the colons of an IPv6 address apart from the one before the port:
    // "[::1]:9101" splits into "::1" and "9101".
    const size_t close_bracket = rest.find(']');
    if (close_bracket == std::string_view::npos) return false;
    host_part = rest.substr(1, close_bracket - 1);
    std::string_view after = rest.substr(close_bracket + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port_part = after.substr(1);
    }
  } else {
    const size_t colon = rest.rfind(':');
    host_part = rest.substr(0, colon);
    if (colon != std::string_view::npos) port_part = rest.substr(colon + 1);
  }
  if (!host_part.empty() && host_part.back() == '/') host_part.remove_suffix(1);
  if (!port_part.empty() && port_part.back() == '/') port_part.remove_suffix(1);
  if (host_part.empty()) return false;
  if (port_part.empty()) {
    *port = kDefaultPrinterPort;
  } else {
    unsigned value = 0;
    // The whole text must be digits: "91x" stops early and fails the end check, and a number too
    // large for unsigned sets ec. Leading zeros vanish in to_string, so "0631" becomes "631".
    auto [end, ec] = std::from_chars(port_part.data(), port_part.data() + port_part.size(), value);
    if (ec != std::errc() || end != port_part.data() + port_part.size() || value == 0 ||
        value > 65535) {
      return false;
    }
    *port = std::to_string(value);
  }
  *host = std::string(host_part);
  return true;
}

std::unique_ptr<PrinterPort> OpenPrinterPort(std::string_view output_name) {
  if (output_name == "-") {
    // A terminal on the standard output is the operator's own screen: it
    // is not switched to raw mode.
    if (!isatty(STDOUT_FILENO)) devctl::SetRawMode(STDOUT_FILENO);
    return std::make_unique<FdPort>(STDOUT_FILENO, false);
  }
  std::string host;
  std::string port;
  if (ParseSocketName(output_name, &host, &port)) {
    const int fd = ConnectTo(host, port);
    if (fd < 0) return nullptr;
    return std::make_unique<SocketPort>(std::move(host), std::move(port), fd);
  }
  if (HasSocketPrefix(output_name)) return nullptr;  // a malformed network name
  const std::string device = devctl::DevicePathFor(output_name);
  int fd;
  if (device != output_name) {
    // A DOS device name: the device must exist; it is never created.
    do {
      fd = open(device.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
  } else {
    const std::string path = platform::ResolveExistingPath(output_name);
    do {
      fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) return nullptr;
  devctl::SetRawMode(fd);
  return std::make_unique<FdPort>(fd, true);
}

}  // namespace tolvane

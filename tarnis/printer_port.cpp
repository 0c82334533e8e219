/*
 * Opens a DOS device or a file path and wraps the descriptor in an FdPort, which owns it and
 * closes it when destroyed. Each port gets its own copy of the opener's callback.
 */
#include "tarnis/printer_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/devctl/device_control.h"
#include "common/platform/files.h"

namespace tarnis {
namespace {

class FdPort : public PrinterPort {
 public:
  FdPort(int fd, std::function<bool()> interrupted)
      : fd_(fd), interrupted_(std::move(interrupted)) {}
  ~FdPort() override { close(fd_); }
  FdPort(const FdPort&) = delete;
  FdPort& operator=(const FdPort&) = delete;

  bool IsDevice() override { return devctl::IsDevice(fd_); }
  void SetRawMode() override { devctl::SetRawMode(fd_); }

  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        // A write may take only part: if 400 of 1000 bytes went out, the next pass sends the other
        // 600.
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        if (interrupted_ && interrupted_()) return false;
      } else {
        return false;  // an error, or a device that takes nothing
      }
    }
    return true;
  }

 private:
  int fd_;
  std::function<bool()> interrupted_;
};

}  // namespace

std::unique_ptr<PrinterPort> FdPortOpener::Open(const std::string& port_name) {
  const std::string device = devctl::DevicePathFor(port_name);
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  // DevicePathFor gave the name back unchanged. Without this test a missing printer device could
  // be created as a plain file.
  if (device == port_name) flags |= O_CREAT;  // a file name, not a DOS device
  const std::string path = platform::ResolveExistingPath(device);
  int fd;
  do {
    // A signal during the open leads to another try, without asking interrupted_.
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  return std::make_unique<FdPort>(fd, interrupted_);
}

}  // namespace tarnis

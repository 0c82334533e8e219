// A printer port on a file descriptor: a file, a device, a FIFO, or the
// standard output.
#pragma once

#include <memory>

#include "common/printer_port/printer_port.h"

namespace tv::printer_port {

class FdPort : public PrinterPort {
 public:
  // `owned`: closed by the port. A descriptor the port does not own (the
  // standard output) gets back the file status flags it had.
  FdPort(int fd, bool owned, const PortOptions& options);
  ~FdPort() override;
  FdPort(const FdPort&) = delete;
  FdPort& operator=(const FdPort&) = delete;

  PortWriteResult Write(const uint8_t* data, size_t size) override;
  PortWriteResult WriteAvailable(const uint8_t* data, size_t size) override;
  PortWriteResult Drain() override;
  PortWriteResult DrainTo(uint64_t may_stay) override;
  bool PrepareRetry() override { return fd_ >= 0; }
  int Fd() const override { return fd_; }
  void SetRawMode() override;
  bool Close() override;

 private:
  // Closes without showing the console first (the destructor).
  bool Release();

  int fd_;
  bool owned_;
  bool is_terminal_ = false;  // a terminal line: its output queue is drained
  int saved_flags_ = -1;      // the status flags to give back, or -1
  PortOptions options_;
};

// Opens `path` for writing without waiting on it (a FIFO without a reader
// is tried again until the stall time). `create` and `truncate` as for
// open(2); a directory is refused.
Expected<std::unique_ptr<PrinterPort>> OpenFdPort(const std::string& path, bool create,
                                                  bool truncate, const PortOptions& options);
// The standard output as a port (not owned).
std::unique_ptr<PrinterPort> StandardOutputPort(const PortOptions& options);

}  // namespace tv::printer_port

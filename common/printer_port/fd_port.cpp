#include "common/printer_port/fd_port.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/devctl/device_control.h"
#include "common/printer_port/fd_writer.h"

namespace tv::printer_port {
namespace {

// Whether `fd` is a disk file: then no terminal, and nothing to wait for.
bool IsDiskFile(int fd) {
  struct stat st {};
  return fstat(fd, &st) != 0 || S_ISREG(st.st_mode);
}

// Writes to anything but a disk file must not block the program beyond the
// wait of the write loop (stall time, Ctrl-Break): such descriptors are made
// non-blocking. A terminal on a descriptor the port does not own (the
// operator's screen) stays as it is.
bool WantsNonBlocking(bool disk_file, bool is_terminal, bool owned) {
  return !disk_file && (owned || !is_terminal);
}

}  // namespace

FdPort::FdPort(int fd, bool owned, const PortOptions& options)
    : fd_(fd), owned_(owned), options_(options) {
  if (fd_ < 0) return;
  const bool disk_file = IsDiskFile(fd_);
  is_terminal_ = !disk_file && isatty(fd_);
  if (!WantsNonBlocking(disk_file, is_terminal_, owned_)) return;
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return;
  if (fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0 && !owned_) saved_flags_ = flags;
}

FdPort::~FdPort() { Release(); }

PortWriteResult FdPort::Write(const uint8_t* data, size_t size) {
  if (fd_ < 0) return {0, false};
  return WriteToFd(fd_, data, size, /*is_socket=*/false, options_);
}

PortWriteResult FdPort::WriteAvailable(const uint8_t* data, size_t size) {
  if (fd_ < 0) return {0, false};
  return WriteToFd(fd_, data, size, /*is_socket=*/false, options_, /*no_wait=*/true);
}

PortWriteResult FdPort::Drain() { return DrainTo(0); }

PortWriteResult FdPort::DrainTo(uint64_t may_stay) {
  if (fd_ < 0) return {0, false};
  // A terminal line (a serial printer) until its output queue is short
  // enough.
  if (!is_terminal_) return {};
  return WaitForEmptyQueue(fd_, TIOCOUTQ, options_, may_stay);
}

void FdPort::SetRawMode() {
  // A terminal on the standard output is the operator's own screen.
  if (!owned_ && is_terminal_) return;
  PrinterPort::SetRawMode();
}

bool FdPort::Close() {
  // Closing a terminal line may wait for its output to go.
  if (fd_ >= 0 && options_.before_wait) options_.before_wait();
  return Release();
}

bool FdPort::Release() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  if (saved_flags_ >= 0) fcntl(fd, F_SETFL, saved_flags_);
  if (!owned_) return true;
  return close(fd) == 0 || errno == EINTR;
}

Expected<std::unique_ptr<PrinterPort>> OpenFdPort(const std::string& path, bool create,
                                                  bool truncate, const PortOptions& options) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  if (truncate) flags |= O_TRUNC;
  StallTimer timer(options);
  int fd;
  for (;;) {
    fd = open(path.c_str(), flags, 0666);
    if (fd >= 0) break;
    if (errno == EINTR && !BreakPending(options)) continue;
    if (errno != ENXIO) return Error{path + ": " + std::strerror(errno)};
    // A FIFO that nobody reads yet: wait for a reader.
    if (BreakPending(options)) return Error{path + ": interrupted"};
    if (timer.Expired()) return Error{path + ": nobody reads it (no printer took the output)"};
    if (options.before_wait) options.before_wait();
    timespec pause{0, 50'000'000};
    nanosleep(&pause, nullptr);
  }
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    close(fd);
    return Error{path + ": is a directory"};
  }
  // A disk file blocks again; every other kind stays non-blocking for the
  // write loop.
  if (!known || S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::unique_ptr<PrinterPort> port = std::make_unique<FdPort>(fd, true, options);
  if (options.raw_mode) port->SetRawMode();
  return port;
}

std::unique_ptr<PrinterPort> StandardOutputPort(const PortOptions& options) {
  std::unique_ptr<PrinterPort> port = std::make_unique<FdPort>(STDOUT_FILENO, false, options);
  if (options.raw_mode) port->SetRawMode();
  return port;
}

}  // namespace tv::printer_port

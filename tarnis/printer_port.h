// The printer port of the memory test: the device named on the command line,
// opened for writing, as an interface so that tests can give a device that
// fails after N bytes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarnis {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Whether the open port is a character device (see devctl::IsDevice).
  virtual bool IsDevice() = 0;
  // Switches a character device to raw mode, so every byte passes unchanged.
  virtual void SetRawMode() = 0;
  // Writes all of `bytes` to the device before returning; false when the
  // device did not take all of them.
  virtual bool Write(std::string_view bytes) = 0;
};

class PortOpener {
 public:
  virtual ~PortOpener() = default;
  // Opens the port for writing; nullptr when it cannot be opened.
  virtual std::unique_ptr<PrinterPort> Open(const std::string& port_name) = 0;
};

// Opens ports on the file system. DOS printer names go to their devices
// (devctl::DevicePathFor), which are never created; any other name is a
// path, created when it does not exist but never truncated, so that a disk
// file refused as no printing device keeps its contents. `interrupted` is
// asked when a write is interrupted by a signal: when it says yes, the write
// gives up (reports a failure) instead of waiting on for the device.
class FdPortOpener : public PortOpener {
 public:
  explicit FdPortOpener(std::function<bool()> interrupted = {})
      : interrupted_(std::move(interrupted)) {}
  std::unique_ptr<PrinterPort> Open(const std::string& port_name) override;

 private:
  std::function<bool()> interrupted_;
};

}  // namespace tarnis

// How the memory test opens the port named on its command line: an
// interface, so that tests can give a device that fails after N bytes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/printer_port/printer_port.h"

namespace tarnis {

class PortOpener {
 public:
  virtual ~PortOpener() = default;
  // Opens the port for writing; nullptr when it cannot be opened.
  virtual std::unique_ptr<tv::PrinterPort> Open(const std::string& port_name) = 0;
};

// Opens ports with the shared printer port (tv::OpenPrinterPort). DOS
// printer names go to their devices, which are never created; any other
// name is a path, created when it does not exist but never truncated, so
// that a disk file refused as no printing device keeps its contents. The
// device is not switched to raw mode here (the test does it once it knows
// it has a device). `break_pending` is asked when a write waits on the
// device: when it says yes, the write gives up (reports a failure).
class FdPortOpener : public PortOpener {
 public:
  explicit FdPortOpener(std::function<bool()> break_pending = {});
  std::unique_ptr<tv::PrinterPort> Open(const std::string& port_name) override;

 private:
  tv::PortOptions options_;
};

}  // namespace tarnis

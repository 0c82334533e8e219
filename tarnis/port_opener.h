// How the memory test opens the port named on its command line: an
// interface, so that tests can give a device that fails after N bytes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/printer_port/printer_port.h"

namespace tv::tarnis {

class PortOpener {
 public:
  virtual ~PortOpener() = default;
  // Opens the port for writing; nullptr when it cannot be opened.
  virtual std::unique_ptr<tv::printer_port::PrinterPort> Open(const std::string& port_name) = 0;
};

// Opens ports with the shared printer port (tv::printer_port::OpenPrinterPort). DOS
// printer names go to their devices, socket://HOST[:PORT] to a network
// printer; any other name is a path that must exist: nothing is created or
// truncated, so that a disk file refused as no printing device keeps its
// contents. The device is not switched to raw mode here (the test does it
// once it knows it has a device). `break_pending` is asked while a write
// waits on the device: when it says yes, the write gives up (reports a
// failure); `before_wait` is called before any wait (the console shown).
// A device that takes nothing for `stall_seconds` fails the write.
class FdPortOpener : public PortOpener {
 public:
  explicit FdPortOpener(std::function<bool()> break_pending = {},
                        std::function<void()> before_wait = {}, int stall_seconds = 30);
  std::unique_ptr<tv::printer_port::PrinterPort> Open(const std::string& port_name) override;

 private:
  tv::printer_port::PortOptions options_;
};

}  // namespace tv::tarnis

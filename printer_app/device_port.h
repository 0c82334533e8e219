// A printer port on the library's device of a printer (a network printer,
// USB, a file): the print driver's printer output writes to it. The library
// owns the connection; a failed write ends the job, and the library's
// model decides what becomes of the printer.
#pragma once

#include <pappl/pappl.h>

#include "common/printer_port/printer_port.h"

namespace tv::printer_app {

class DevicePort : public printer_port::PrinterPort {
 public:
  explicit DevicePort(pappl_device_t* device);

  printer_port::PortWriteResult Write(const uint8_t* data, size_t size) override;
  printer_port::PortWriteResult Drain() override;
  // The library reconnects only between jobs: a failed write is the end.
  bool PrepareRetry() override { return false; }
  int Fd() const override { return -1; }
  bool IsDevice() const override { return false; }
  void SetRawMode() override {}
  // Flushes, and checks that the device wrote every byte given to it.
  bool Close() override;

 private:
  // Flushes the device's buffer; false when it wrote fewer bytes than it
  // was given.
  bool FlushAll();

  pappl_device_t* device_;
  size_t written_before_;  // by the device before this port
  size_t given_ = 0;
  bool failed_ = false;
};

}  // namespace tv::printer_app

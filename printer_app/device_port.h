// A printer port on the library's device of a printer (a network printer,
// USB, a file): the print driver's printer output writes to it. The library
// owns the device; a failed write ends the job, and the library's model
// decides what becomes of the printer. On the application's own network
// device (socket_device.h) the bytes go straight to its connection, and
// the end of the job waits for the printer's own close.
#pragma once

#include <pappl/pappl.h>

#include <functional>
#include <string>

#include "common/printer_port/printer_port.h"

namespace tv::printer_app {

class DevicePort : public printer_port::PrinterPort {
 public:
  // `cancelled` (the job's) is asked while a connection waits on the
  // printer. `failure`, when given, receives why the job did not reach the
  // printer whole, and outlives the port.
  explicit DevicePort(pappl_device_t* device, std::function<bool()> cancelled = {},
                      std::string* failure = nullptr);
  ~DevicePort() override;
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;

  printer_port::PortWriteResult Write(const uint8_t* data, size_t size) override;
  printer_port::PortWriteResult Drain() override;
  printer_port::PortWriteResult Finish() override;
  // The library reconnects only between jobs: a failed write is the end.
  bool PrepareRetry() override { return false; }
  int Fd() const override { return -1; }
  bool IsDevice() const override { return false; }
  void SetRawMode() override {}
  // Flushes, and checks that the device wrote every byte given to it.
  bool Close() override;

  // Drain, Finish and Close: the job is on the printer. False (with the
  // reason in `failure`) when it did not get there whole.
  bool EndJob();
  // Why the job did not reach the printer whole; empty while it did.
  const std::string& failure() const { return failure_; }

 private:
  // Flushes the device's buffer; false when it wrote fewer bytes than it
  // was given.
  bool FlushAll();
  // Keeps the first reason a job failed for.
  printer_port::PortWriteResult Failed(const printer_port::PortWriteResult& result);

  pappl_device_t* device_;
  printer_port::PrinterPort* connection_;  // the application's own network device, else nullptr
  std::string* failure_out_;
  std::string failure_;
  size_t written_before_;  // by the device before this port
  size_t given_ = 0;
};

}  // namespace tv::printer_app

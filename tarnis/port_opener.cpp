/*
 * Fixes the port options once in the constructor and passes the same set to OpenPrinterPort on
 * each Open.
 */
#include "tarnis/port_opener.h"

namespace tv::tarnis {

FdPortOpener::FdPortOpener(std::function<bool()> break_pending, std::function<void()> before_wait,
                           int stall_seconds) {
  options_.paths = tv::printer_port::PathOutput::kExistingOnly;
  options_.dash_is_standard_output = false;
  options_.raw_mode = false;
  options_.break_pending = std::move(break_pending);
  options_.before_wait = std::move(before_wait);
  options_.stall_seconds = stall_seconds;
}

std::unique_ptr<tv::printer_port::PrinterPort> FdPortOpener::Open(const std::string& port_name) {
  tv::Expected<std::unique_ptr<tv::printer_port::PrinterPort>> port =
      tv::printer_port::OpenPrinterPort(port_name, options_);
  // Any error detail in the Expected is dropped here; the caller learns only that the open failed.
  if (!port) return nullptr;
  return std::move(*port);
}

}  // namespace tv::tarnis

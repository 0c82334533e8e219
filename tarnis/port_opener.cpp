#include "tarnis/port_opener.h"

namespace tarnis {

FdPortOpener::FdPortOpener(std::function<bool()> break_pending) {
  options_.paths = tv::PathOutput::kCreateKeepContents;
  options_.dash_is_standard_output = false;
  options_.raw_mode = false;
  options_.break_pending = std::move(break_pending);
}

std::unique_ptr<tv::PrinterPort> FdPortOpener::Open(const std::string& port_name) {
  tv::Expected<std::unique_ptr<tv::PrinterPort>> port = tv::OpenPrinterPort(port_name, options_);
  if (!port) return nullptr;
  return std::move(*port);
}

}  // namespace tarnis

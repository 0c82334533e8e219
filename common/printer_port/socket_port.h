// A network printer: a raw TCP connection ("socket://HOST[:PORT]").
#pragma once

#include <memory>
#include <string>

#include "common/printer_port/printer_port.h"

namespace tv::printer_port {

// Connects to HOST:PORT (waiting at most the stall time, and giving up at
// a pending Ctrl-Break). The error names the cause.
Expected<std::unique_ptr<PrinterPort>> OpenSocketPort(const std::string& host,
                                                      const std::string& port,
                                                      const PortOptions& options);

}  // namespace tv::printer_port

// Test support for the printer code: a printer output on a memory port
// (and the console harness, which the printer code still reports to).
#pragma once

#include <memory>
#include <string>

#include "tests/support/console_harness.h"
#include "tests/support/memory_port.h"
#include "tolvane/driver/console.h"
#include "tolvane/printer/printer_output.h"

namespace tolvane::testing {

// A printer output whose bytes go to a MemoryPort.
struct PrinterHarness {
  explicit PrinterHarness(Console& console) {
    auto owned = std::make_unique<MemoryPort>();
    port = owned.get();
    printer = std::make_unique<PrinterOutput>(std::move(owned), console);
  }
  MemoryPort* port;
  std::unique_ptr<PrinterOutput> printer;
};

}  // namespace tolvane::testing

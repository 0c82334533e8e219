// Test support for the printer code: a printer output on a memory port,
// with an operator who answers from a script.
#pragma once

#include <memory>
#include <string>

#include "tests/support/memory_port.h"
#include "tests/support/printer_doubles.h"
#include "tolvane/printer/printer_output.h"

namespace tv::tolvane::testing {

// A printer output whose bytes go to a MemoryPort.
struct PrinterHarness {
  PrinterHarness() {
    auto owned = std::make_unique<MemoryPort>();
    port = owned.get();
    printer = std::make_unique<PrinterOutput>(std::move(owned), op);
  }
  ScriptedOperator op;
  MemoryPort* port;
  std::unique_ptr<PrinterOutput> printer;
};

}  // namespace tv::tolvane::testing

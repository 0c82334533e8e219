// Test support for the printer code: a console on a screen model with a
// scripted keyboard, and a printer output on a memory port.
#pragma once

#include <memory>
#include <string>

#include "common/platform/keyboard.h"
#include "common/platform/screen.h"
#include "common/platform/speaker.h"
#include "common/platform/text_console.h"
#include "tests/support/memory_port.h"
#include "tolvane/driver/console.h"
#include "tolvane/driver/settings.h"
#include "tolvane/printer/printer_output.h"
#include "tolvane/printer/printer_port.h"

namespace tolvane::testing {

// The console of the print driver on a 25-row screen model. Keys pushed to
// keys() are read in order; after them every read gives ESC.
struct ConsoleHarness {
  explicit ConsoleHarness(PrintSettings* s = nullptr) : settings(s ? s : &own_settings) {}

  platform::ScriptedKeyboard& keys() {
    return static_cast<platform::ScriptedKeyboard&>(io.keyboard());
  }
  // Row n of the console window (row 1 is screen row 1 here: no window set).
  std::string Row(int n) const { return io_screen().RowText(n); }
  const platform::Screen& io_screen() const {
    return const_cast<ConsoleHarness*>(this)->io.screen();
  }

  PrintSettings own_settings;
  PrintSettings* settings;
  platform::TextConsole io{std::make_unique<platform::Screen>(25),
                           std::make_unique<platform::ScriptedKeyboard>(),
                           std::make_unique<platform::RecordingSpeaker>()};
  Console console{io, *settings};
};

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

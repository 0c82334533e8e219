// The print driver's console on a 25-row screen model, for tests: keys come
// from a script (ESC after the last one), tones go to a recording speaker,
// and the screen's rows can be read back.
#pragma once

#include <memory>
#include <string>

#include "common/platform/keyboard.h"
#include "common/platform/screen.h"
#include "common/platform/speaker.h"
#include "common/platform/text_console.h"
#include "tolvane/core/settings.h"
#include "tolvane/driver/console.h"

namespace tv::tolvane::testing {

struct ConsoleHarness {
  // On the given settings, or on settings of its own.
  explicit ConsoleHarness(PrintSettings* s = nullptr) : settings(s ? s : &own_settings) {}
  explicit ConsoleHarness(PrintSettings& s) : ConsoleHarness(&s) {}

  platform::ScriptedKeyboard& keys() {
    return static_cast<platform::ScriptedKeyboard&>(io.keyboard());
  }
  // Row n of the screen (row 1 is the top row).
  std::string Row(int n) { return io.screen().RowText(n); }
  // Rows 1..n joined by "\n", trailing empty rows dropped.
  std::string Text() {
    std::string all;
    int last = 0;
    for (int r = 1; r <= io.screen().Rows(); ++r) {
      if (!Row(r).empty()) last = r;
    }
    for (int r = 1; r <= last; ++r) all += Row(r) + (r < last ? "\n" : "");
    return all;
  }

  PrintSettings own_settings;
  PrintSettings* settings;
  platform::RecordingSpeaker* speaker = new platform::RecordingSpeaker;
  platform::TextConsole io{std::make_unique<platform::Screen>(25),
                           std::make_unique<platform::ScriptedKeyboard>(),
                           std::unique_ptr<platform::Speaker>(speaker)};
  Console console{io, *settings};
};

}  // namespace tv::tolvane::testing

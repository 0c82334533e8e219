// The screen back end for a terminal: ANSI/VT sequences. Changed rows are
// redrawn from the model, the window scrolls through the terminal's scroll
// region, white text is bold and light grey the terminal's own colour.
// Nothing switches to an alternate screen: what was written stays on the
// terminal when the program ends, with the cursor below it.
#pragma once

#include <memory>
#include <string>

#include "common/platform/screen.h"

namespace tv::platform {

struct AnsiOptions {
  int rows = 25;         // rows of the model (and of the terminal)
  int columns = 80;      // columns of the terminal, 80 or more
  bool utf8 = false;     // the terminal shows UTF-8: such text in the model is shown as such
  bool coalesce = true;  // bursts of updates are written at most every few milliseconds
  bool restore_on_signal = true;
};

std::unique_ptr<ScreenBackend> MakeAnsiBackend(int fd, const AnsiOptions& options);

// The bytes that show the model's row `row` from column 1: the text with
// its attributes, control bytes (and, unless `utf8`, every byte above 0x7E)
// shown as "?". Sets *visual_width to the columns it takes on the terminal.
std::string RenderRow(const Screen& screen, int row, bool utf8, int* visual_width);

// The terminal column (1-based) of the model's cell `column` of `row`.
int VisualColumn(const Screen& screen, int row, int column, bool utf8);

// Whether the locale settings of the environment (LC_ALL, LC_CTYPE, LANG)
// ask for UTF-8.
bool EnvironmentWantsUtf8();

}  // namespace tv::platform

// The PC scan codes of the escape sequences that terminals send for cursor,
// editing and function keys.
#pragma once

#include <string_view>

namespace tv::platform {

// `sequence` is what follows the ESC byte, for example "[5~" (PgUp) or "OP"
// (F1). Returns the PC scan code, or -1 for a sequence of no known key.
int ScanCodeOfEscapeSequence(std::string_view sequence);

// Whether `sequence` (what follows ESC so far) is a complete escape
// sequence: "[" with parameters up to a final byte, "[[" and a letter, or
// "O" and a letter.
bool EscapeSequenceComplete(std::string_view sequence);

}  // namespace tv::platform

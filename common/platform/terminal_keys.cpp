/*
 * Turns the bytes after ESC into PC scan codes. A reader can collect bytes until
 * EscapeSequenceComplete says yes, then pass them to ScanCodeOfEscapeSequence, which picks the
 * letter table or the tilde-number table by the form of the sequence. Complete does not mean
 * known: an unknown key still gives -1.
 */
#include "common/platform/terminal_keys.h"

namespace tv::platform {

namespace {

int ScanCodeOfLetter(char letter) {
  switch (letter) {
    case 'A':
      return 72;  // up
    case 'B':
      return 80;  // down
    case 'C':
      return 77;  // right
    case 'D':
      return 75;  // left
    case 'H':
      return 71;  // home
    case 'F':
      return 79;  // end
    case 'P':
      return 59;  // F1..F4 in the SS3 form
    case 'Q':
      return 60;
    case 'R':
      return 61;
    case 'S':
      return 62;
    default:
      return -1;
  }
}

// The numbers skip 16 and 22, and the codes jump from 68 to 133 after F10, so a table is used
// instead of arithmetic.
int ScanCodeOfTildeNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return 71;  // home
    case 2:
      return 82;  // insert
    case 3:
      return 83;  // delete
    case 4:
    case 8:
      return 79;  // end
    case 5:
      return 73;  // page up
    case 6:
      return 81;  // page down
    case 11:
      return 59;  // F1..F12
    case 12:
      return 60;
    case 13:
      return 61;
    case 14:
      return 62;
    case 15:
      return 63;
    case 17:
      return 64;
    case 18:
      return 65;
    case 19:
      return 66;
    case 20:
      return 67;
    case 21:
      return 68;
    case 23:
      return 133;
    case 24:
      return 134;
    default:
      return -1;
  }
}

}  // namespace

bool EscapeSequenceComplete(std::string_view sequence) {
  if (sequence.empty()) return false;
  if (sequence[0] == 'O') return sequence.size() >= 2;
  if (sequence[0] != '[') return true;
  // '[' itself lies in the final-byte range tested below, so a lone "[" would otherwise pass as
  // complete.
  if (sequence.size() < 2) return false;
  if (sequence[1] == '[') return sequence.size() >= 3;
  // Digits and ';' lie below 0x40, so "[1;5" waits for more and "[1;5A" is complete.
  const char last = sequence.back();
  return sequence.size() >= 2 && last >= 0x40 && last <= 0x7E;
}

int ScanCodeOfEscapeSequence(std::string_view sequence) {
  if (sequence.size() == 2 && sequence[0] == 'O') {
    const char letter = sequence[1];
    return letter == 'E' ? -1 : ScanCodeOfLetter(letter);
  }
  if (sequence.size() < 2 || sequence[0] != '[') return -1;
  if (sequence[1] == '[') {  // Linux console F1..F5
    if (sequence.size() == 3 && sequence[2] >= 'A' && sequence[2] <= 'E') {
      return 59 + (sequence[2] - 'A');
    }
    return -1;
  }
  const char final_byte = sequence.back();
  const std::string_view parameters = sequence.substr(1, sequence.size() - 2);
  if (final_byte == '~') {
    int number = 0;
    bool digits = false;
    for (char c : parameters) {
      // What follows the first number is ignored: "[5;2~" gives 5, page up.
      if (c == ';') break;
      // The bound is tested before multiplying, so the number never exceeds 10009 and cannot
      // overflow on a long run of digits.
      if (c < '0' || c > '9' || number > 1000) return -1;
      number = number * 10 + (c - '0');
      digits = true;
    }
    return digits ? ScanCodeOfTildeNumber(number) : -1;
  }
  // Parameters are checked but not used, so "[1;5A" gives the same 72 as "[A".
  for (char c : parameters) {
    if (!((c >= '0' && c <= '9') || c == ';')) return -1;
  }
  if (final_byte == 'Z') return 15;  // shift-tab
  return ScanCodeOfLetter(final_byte);
}

}  // namespace tv::platform

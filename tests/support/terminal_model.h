// What a terminal shows after a program's output: a small model of the
// VT/ANSI subset the suite's screens use (cursor addressing, erase in line
// and display, a scroll region and index, SGR ignored), so that a test can
// read the rows a user would see at the end, not only the bytes written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tv::test {

class TerminalModel {
 public:
  TerminalModel(int rows = 25, int columns = 80);

  // Interprets the bytes (UTF-8 text takes one cell per character).
  void Feed(std::string_view bytes);

  // Row 1..rows, trailing spaces removed.
  std::string Row(int row) const;
  // Every row, one line each, for failure messages.
  std::string Dump() const;
  // The first row (1-based) that contains `text`, or 0.
  int Find(std::string_view text) const;
  int CursorRow() const { return y_ + 1; }
  int CursorColumn() const { return x_ + 1; }

 private:
  void Put(const std::string& glyph);
  void LineFeed();
  void ScrollUp();
  void Csi(std::string_view params, char command);

  int rows_, columns_;
  std::vector<std::vector<std::string>> cells_;
  int x_ = 0, y_ = 0;
  int top_ = 0, bottom_;
  bool wrap_pending_ = false;
  std::string pending_;  // an escape sequence or UTF-8 character cut by Feed
};

}  // namespace tv::test

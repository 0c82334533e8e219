// The text screen: a model of an 80-column text screen with attributes, an
// output window, a cursor and scrolling, through which every console write
// goes. Tests read the model; a back end mirrors it to the real terminal
// (ANSI/VT sequences) or to plain lines when the output is not a terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

inline constexpr int kScreenColumns = 80;
inline constexpr uint8_t kLightGrey = 7;
inline constexpr uint8_t kWhite = 15;

struct Cell {
  char ch = ' ';
  uint8_t attr = kLightGrey;
};

// Receives every change of the model, to mirror it somewhere.
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  virtual void Clear() = 0;
  // Cells of one row changed (1-based columns first..last inclusive).
  virtual void RowChanged(const class Screen& screen, int row, int first, int last) = 0;
  // Rows top..bottom, columns left..right scrolled up by one row.
  virtual void Scrolled(const class Screen& screen, int top, int bottom, int left, int right) = 0;
  // The cursor moved to (column, row) on the screen, 1-based.
  virtual void CursorMoved(int column, int row) = 0;
  // The cursor was placed at (column, row) (GotoXY, Window, ClrScr), not
  // moved by writing; CursorMoved follows.
  virtual void CursorPlaced(int /*column*/, int /*row*/) {}
  // A line was finished at screen row `row` (the cursor left that row by a
  // LF): a plain back end writes the finished row here.
  virtual void LineEnded(const class Screen& screen, int row) = 0;
  // The cursor left row `row` by wrapping at the window's edge: the line
  // goes on in the next row.
  virtual void LineWrapped(const class Screen& screen, int row) { LineEnded(screen, row); }
  // Cells first..last of one row were cleared to spaces (ClrEol, ClrScr).
  virtual void RowCleared(const class Screen& screen, int row, int first, int last) {
    RowChanged(screen, row, first, last);
  }
  // The program ends: leave the terminal as it was found, with what was
  // written still on it, and the cursor below it.
  virtual void Finish(const class Screen& screen) = 0;
  // One operation of the model is complete; a back end may write what it
  // holds back now or wait for more (to coalesce bursts of updates).
  virtual void OperationDone(const class Screen& /*screen*/) {}
  // The program is about to wait for a key: everything must be shown now,
  // the prompt included.
  virtual void AwaitingKey(const class Screen& /*screen*/) {}
  // Whatever is held back must be shown now (before a sound, say).
  virtual void Flush(const class Screen& /*screen*/) {}
};

// Screen model in the manner of a PC text screen. Columns and rows are
// 1-based; window coordinates are relative to the window's top-left cell.
class Screen {
 public:
  // rows: at least 24; the last row is the status line of the programs.
  explicit Screen(int rows = 25, std::unique_ptr<ScreenBackend> backend = nullptr);
  ~Screen();

  int Rows() const { return rows_; }
  int Columns() const { return kScreenColumns; }

  void ClrScr();  // clears the window, cursor to its top-left
  void Window(int left, int top, int right, int bottom);  // absolute screen coordinates
  void GotoXY(int x, int y);                              // window-relative
  int WhereX() const;                                     // window-relative
  int WhereY() const;
  void SetAttr(uint8_t attr) { attr_ = attr; }
  uint8_t Attr() const { return attr_; }
  // Writes bytes at the cursor: CR to column 1, LF down one row (scrolling
  // the window at its bottom), BEL ignored, anything else a character that
  // advances the cursor and wraps at the window's right edge.
  void Write(std::string_view text);
  // Like Write for characters only, but never wraps nor scrolls: text that
  // does not fit is dropped and a character written in the window's last
  // column leaves the cursor there. For a full one-row prompt.
  void WriteClipped(std::string_view text);
  // Clears from the cursor to the window's right edge; the cursor stays.
  void ClrEol();
  // Shows everything now: the program is about to wait for a key.
  void AwaitingKey();
  // Shows everything written so far.
  void Flush();
  // Ends the program's use of the screen (see ScreenBackend::Finish).
  void Finish();
  bool Finished() const { return finished_; }

  // Reading the model (tests, back ends).
  const Cell& At(int column, int row) const;
  std::string RowText(int row) const;  // the row's characters, trailing spaces removed
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  int WindowRight() const { return right_; }
  int WindowBottom() const { return bottom_; }
  // The cursor in screen coordinates.
  int CursorColumn() const { return x_; }
  int CursorRow() const { return y_; }

 private:
  Cell& CellAt(int column, int row) { return cells_[(row - 1) * kScreenColumns + (column - 1)]; }
  void NextLine(bool wrapped);
  void ScrollWindowUp();
  void Notify();

  int rows_;
  std::vector<Cell> cells_;
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_;
  int x_ = 1, y_ = 1;  // absolute cursor
  uint8_t attr_ = kLightGrey;
  bool finished_ = false;
  std::unique_ptr<ScreenBackend> backend_;
};

// The back end for a file descriptor: ANSI/VT when it is a terminal, plain
// lines otherwise. Also returns the number of rows to model (the terminal's
// height, at least 24; 25 when not a terminal).
struct ScreenChoice {
  int rows;
  std::unique_ptr<ScreenBackend> backend;
};
ScreenChoice MakeScreenBackend(int fd);
// The same for a descriptor already known to be a terminal or not.
ScreenChoice MakeScreenBackend(int fd, bool is_terminal);

}  // namespace tv::platform

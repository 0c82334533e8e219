/*
 * Keeps a grid of character cells and a cursor that moves within a window, and reports changes to
 * an optional back end. Drawing methods change the cells first, then report the columns touched
 * and the cursor, and end with Notify. Positions are stored as absolute columns and rows counted
 * from 1, while GotoXY, WhereX and WhereY use positions relative to the window.
 */
#include "common/platform/screen.h"

#include <algorithm>

namespace tv::platform {

namespace {
constexpr int kMinRows = 24;
}  // namespace

Screen::Screen(int rows, std::unique_ptr<ScreenBackend> backend)
    : rows_(std::max(rows, kMinRows)),
      cells_(static_cast<size_t>(rows_) * kScreenColumns),
      bottom_(rows_),
      backend_(std::move(backend)) {}

Screen::~Screen() { Finish(); }

void Screen::Notify() {
  if (backend_) backend_->OperationDone(*this);
}

void Screen::ClrScr() {
  for (int row = top_; row <= bottom_; ++row) {
    for (int column = left_; column <= right_; ++column) CellAt(column, row) = Cell{' ', attr_};
  }
  x_ = left_;
  y_ = top_;
  if (backend_) {
    // Only a window over the whole screen lets the back end forget everything; a smaller one must
    // leave the rows outside it known.
    if (left_ == 1 && top_ == 1 && right_ == kScreenColumns && bottom_ == rows_) {
      backend_->Clear();
    }
    for (int row = top_; row <= bottom_; ++row) backend_->RowCleared(*this, row, left_, right_);
    backend_->CursorPlaced(x_, y_);
    backend_->CursorMoved(x_, y_);
  }
  Notify();
}

void Screen::Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > rows_ || left > right ||
      top > bottom) {
    return;
  }
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  x_ = left_;
  y_ = top_;
  if (backend_) {
    backend_->CursorPlaced(x_, y_);
    backend_->CursorMoved(x_, y_);
  }
  Notify();
}

void Screen::GotoXY(int x, int y) {
  // A position outside the window is ignored and the cursor stays. With the window 1,4,80,24, y
  // may be 1 to 21, and GotoXY(32, 1) lands on column 32 of row 4.
  if (x < 1 || y < 1 || x > right_ - left_ + 1 || y > bottom_ - top_ + 1) return;
  x_ = left_ + x - 1;
  y_ = top_ + y - 1;
  if (backend_) {
    backend_->CursorPlaced(x_, y_);
    backend_->CursorMoved(x_, y_);
  }
  Notify();
}

int Screen::WhereX() const { return x_ - left_ + 1; }
int Screen::WhereY() const { return y_ - top_ + 1; }

void Screen::ScrollWindowUp() {
  // Going down from the top, each row is read before it is overwritten.
  for (int row = top_; row < bottom_; ++row) {
    for (int column = left_; column <= right_; ++column) {
      CellAt(column, row) = CellAt(column, row + 1);
    }
  }
  for (int column = left_; column <= right_; ++column) CellAt(column, bottom_) = Cell{' ', attr_};
  if (backend_) backend_->Scrolled(*this, top_, bottom_, left_, right_);
}

void Screen::NextLine(bool wrapped) {
  // The back end is told before the cursor moves or the window scrolls, while y_ and the cells
  // still hold the line that ended.
  if (backend_) {
    if (wrapped) {
      backend_->LineWrapped(*this, y_);
    } else {
      backend_->LineEnded(*this, y_);
    }
  }
  if (y_ < bottom_) {
    ++y_;
  } else {
    ScrollWindowUp();
  }
}

void Screen::Write(std::string_view text) {
  // Characters that end before the window's right edge (a status written
  // in place): their cells at once, with no wrap to look for.
  if (!text.empty() && text.size() <= static_cast<size_t>(right_ - x_)) {
    Cell* const cells = &CellAt(x_, y_);
    size_t n = 0;
    while (n < text.size() && text[n] != '\r' && text[n] != '\n' && text[n] != '\a') {
      cells[n] = Cell{text[n], attr_};
      ++n;
    }
    if (n == text.size()) {
      const int first = x_;
      x_ += static_cast<int>(n);
      if (backend_) {
        backend_->RowChanged(*this, y_, first, x_ - 1);
        backend_->CursorMoved(x_, y_);
      }
      Notify();
      return;
    }
    // A control character: the cells written so far are written again
    // below, the same.
  }
  // Changed cells of the current row, reported in one piece.
  int first = 0, last = 0;
  // Columns start at 1, so first == 0 means nothing to report. It must run before NextLine,
  // because it names the row by y_.
  auto report = [&] {
    if (backend_ && first != 0) backend_->RowChanged(*this, y_, first, last);
    first = 0;
  };
  for (char ch : text) {
    switch (ch) {
      case '\r':
        x_ = left_;
        break;
      case '\n':
        report();
        NextLine(false);
        break;
      case '\a':
        break;
      default:
        CellAt(x_, y_) = Cell{ch, attr_};
        if (first == 0) first = x_;
        last = x_;
        if (x_ < right_) {
          ++x_;
        } else {
          report();
          // The wrap happens as soon as the last column is filled: 80 characters from column 1 of
          // a full-width window leave the cursor at the start of the next row.
          x_ = left_;
          NextLine(/*wrapped=*/true);
        }
        break;
    }
  }
  report();
  if (backend_) backend_->CursorMoved(x_, y_);
  Notify();
}

void Screen::WriteClipped(std::string_view text) {
  int first = 0, last = 0;
  for (char ch : text) {
    if (ch == '\r' || ch == '\n' || ch == '\a') continue;
    CellAt(x_, y_) = Cell{ch, attr_};
    if (first == 0) first = x_;
    last = x_;
    // The rest is dropped and the cursor stays on the last column, so this never wraps or scrolls.
    if (x_ == right_) break;
    ++x_;
  }
  if (backend_) {
    if (first != 0) backend_->RowChanged(*this, y_, first, last);
    backend_->CursorMoved(x_, y_);
  }
  Notify();
}

void Screen::ClrEol() {
  for (int column = x_; column <= right_; ++column) CellAt(column, y_) = Cell{' ', attr_};
  if (backend_) {
    backend_->RowCleared(*this, y_, x_, right_);
    backend_->CursorMoved(x_, y_);
  }
  Notify();
}

void Screen::AwaitingKey() {
  if (backend_ && !finished_) backend_->AwaitingKey(*this);
}

void Screen::Flush() {
  if (backend_ && !finished_) backend_->Flush(*this);
}

void Screen::Finish() {
  if (finished_) return;
  // Set before the back end runs, so a call made again from there, or later by the destructor,
  // returns at once.
  finished_ = true;
  if (backend_) backend_->Finish(*this);
}

const Cell& Screen::At(int column, int row) const {
  static const Cell kOutside{};
  if (column < 1 || column > kScreenColumns || row < 1 || row > rows_) return kOutside;
  // Rows lie one after another: column 5 of row 2 is index 84.
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

std::string Screen::RowText(int row) const {
  std::string text;
  if (row < 1 || row > rows_) return text;
  for (int column = 1; column <= kScreenColumns; ++column) text += At(column, row).ch;
  // For a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace tv::platform

/*
 * Feed splits the output into control bytes, escape sequences and characters, and passes them to
 * LineFeed, Csi and Put, which share the cursor, the scroll region and the pending wrap. Row reads
 * the resulting cells, and Dump and Find build on Row. Positions are held from 0, with `bottom_`
 * inside the region, while sequence parameters and the public row numbers count from 1.
 */
#include "tests/support/terminal_model.h"

#include <algorithm>
#include <cstdlib>

namespace tv::test {
namespace {

// Gives at least one number, as an empty field counts as 0: "" gives {0} and ";5" gives {0, 5}.
// Other characters are dropped, so "?25" gives {25}.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> numbers;
  std::string part;
  for (char c : params) {
    if (c == ';') {
      numbers.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
      part.clear();
    } else if (c >= '0' && c <= '9') {
      part += c;
    }
  }
  numbers.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
  return numbers;
}

}  // namespace

// Both sizes must be at least 1, as the cursor starts on a cell. The scroll region starts as the
// whole screen.
TerminalModel::TerminalModel(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<size_t>(rows),
             std::vector<std::string>(static_cast<size_t>(columns), " ")),
      bottom_(rows - 1) {}

void TerminalModel::Feed(std::string_view bytes) {
  // What the last call left unfinished goes in front, so "ESC [ 2" followed by "J" in the next
  // call still erases the display.
  std::string text = pending_ + std::string(bytes);
  pending_.clear();
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b) {
      if (i + 1 >= text.size()) {
        pending_ = text.substr(i);
        return;
      }
      const char next = text[i + 1];
      if (next == '[') {
        // Parameters run up to the final byte, the first one in 0x40..0x7e.
        size_t end = i + 2;
        while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7e)) ++end;
        if (end >= text.size()) {
          pending_ = text.substr(i);
          return;
        }
        Csi(std::string_view(text).substr(i + 2, end - i - 2), text[end]);
        i = end + 1;
      } else {
        if (next == 'D') LineFeed();
        if (next == 'M' && y_ > top_) --y_;
        i += 2;
      }
      continue;
    }
    if (c == '\r') {
      x_ = 0;
      wrap_pending_ = false;
    } else if (c == '\n') {
      // Keeps the column; only a carriage return goes back to the first.
      LineFeed();
    } else if (c == '\b') {
      if (x_ > 0) --x_;
      wrap_pending_ = false;
    } else if (c >= 0x20 && c != 0x7f) {
      // The lead byte alone sets the length: 0xE4 takes 3 bytes. A stray continuation byte takes a
      // cell by itself.
      size_t length = 1;
      if (c >= 0xf0) {
        length = 4;
      } else if (c >= 0xe0) {
        length = 3;
      } else if (c >= 0xc0) {
        length = 2;
      }
      if (i + length > text.size()) {
        pending_ = text.substr(i);
        return;
      }
      Put(text.substr(i, length));
      i += length;
      continue;
    }
    ++i;
  }
}

void TerminalModel::Put(const std::string& glyph) {
  // The wrap waits for the next character: 80 characters on an 80-column row leave the cursor in
  // column 80, and the 81st moves down. Wrapping at once would scroll the screen as soon as the
  // bottom row was full.
  if (wrap_pending_) {
    x_ = 0;
    LineFeed();
    wrap_pending_ = false;
  }
  cells_[static_cast<size_t>(y_)][static_cast<size_t>(x_)] = glyph;
  if (x_ + 1 < columns_) {
    ++x_;
  } else {
    wrap_pending_ = true;
  }
}

// Scrolls only from the region's last row. Below the region the cursor moves down until the
// screen's last row and stays there.
void TerminalModel::LineFeed() {
  wrap_pending_ = false;
  if (y_ == bottom_) {
    ScrollUp();
  } else if (y_ + 1 < rows_) {
    ++y_;
  }
}

void TerminalModel::ScrollUp() {
  // Going downwards, each row is read before it is overwritten. Rows outside the region stay as
  // they are.
  for (int row = top_; row < bottom_; ++row) cells_[row] = cells_[row + 1];
  cells_[static_cast<size_t>(bottom_)].assign(static_cast<size_t>(columns_), " ");
}

void TerminalModel::Csi(std::string_view params, char command) {
  const std::vector<int> n = Numbers(params);
  // A missing or zero parameter takes the fallback, so "H" alone goes to row 1, column 1.
  auto at = [&](size_t i, int fallback) { return i < n.size() && n[i] > 0 ? n[i] : fallback; };
  switch (command) {
    case 'H':
    case 'f':
      // Positions past the edge stop at it: "5;200" on 25 x 80 gives `y_` = 4, `x_` = 79.
      y_ = std::clamp(at(0, 1) - 1, 0, rows_ - 1);
      x_ = std::clamp(at(1, 1) - 1, 0, columns_ - 1);
      wrap_pending_ = false;
      break;
    case 'K': {
      const int mode = n.empty() ? 0 : n[0];
      const int from = mode == 0 ? x_ : 0;
      const int to = mode == 1 ? x_ : columns_ - 1;
      for (int column = from; column <= to; ++column) cells_[y_][column] = " ";
      break;
    }
    case 'J': {
      const int mode = n.empty() ? 0 : n[0];
      for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
          const bool after = row > y_ || (row == y_ && column >= x_);
          if (mode == 2 || (mode == 0 && after) || (mode == 1 && !after)) cells_[row][column] = " ";
        }
      }
      break;
    }
    case 'r': {
      // "2;24" sets `top_` = 1 and `bottom_` = 23 and sends the cursor home; "5;5" changes neither
      // region nor cursor.
      const int top = at(0, 1), bottom = at(1, rows_);
      // A region that is not at least two rows is refused, as terminals do.
      if (top < bottom && bottom <= rows_) {
        top_ = top - 1;
        bottom_ = bottom - 1;
      } else if (params.empty()) {
        top_ = 0;
        bottom_ = rows_ - 1;
      } else {
        break;
      }
      x_ = 0;
      y_ = 0;
      wrap_pending_ = false;
      break;
    }
    case 'A':
      y_ = std::max(y_ - at(0, 1), 0);
      break;
    case 'B':
      y_ = std::min(y_ + at(0, 1), rows_ - 1);
      break;
    case 'C':
      x_ = std::min(x_ + at(0, 1), columns_ - 1);
      break;
    case 'D':
      x_ = std::max(x_ - at(0, 1), 0);
      break;
    case 'G':
      x_ = std::clamp(at(0, 1) - 1, 0, columns_ - 1);
      break;
    default:
      break;  // SGR and modes change nothing the model shows
  }
}

std::string TerminalModel::Row(int row) const {
  std::string text;
  if (row < 1 || row > rows_) return text;
  for (const std::string& cell : cells_[static_cast<size_t>(row - 1)]) text += cell;
  // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TerminalModel::Dump() const {
  std::string dump;
  for (int row = 1; row <= rows_; ++row) dump += Row(row) + "\n";
  return dump;
}

// Searches row by row, so text that wrapped onto a second row is not found, nor are trailing
// spaces that Row has removed.
int TerminalModel::Find(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (Row(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

}  // namespace tv::test

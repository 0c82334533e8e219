#include "common/platform/plain_screen.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/platform/fd_output.h"
#include "common/platform/program_exit.h"

namespace tv::platform {

namespace {

// Each finished console line is written once, whole and as written: the
// back end follows which rows were written out already (so a row the cursor
// comes back to, such as an old start-up message, is not written again),
// how far each row was written (so its written trailing spaces stay), and
// which rows continue the row above after a wrap at the window's edge, so a
// line that wraps is joined from its rows when it ends. A line rewritten in
// place (a status that counts down) thus costs its rows, never a copy per
// update. A prompt shows what was written since the cursor was last placed.
class PlainBackend : public ScreenBackend {
 public:
  PlainBackend(int fd, int prompt_fd) : fd_(fd), prompt_fd_(prompt_fd) {}
  ~PlainBackend() override {
    if (prompt_fd_ >= 0) close(prompt_fd_);
  }
  PlainBackend(const PlainBackend&) = delete;
  PlainBackend& operator=(const PlainBackend&) = delete;

  void Clear() override { rows_.clear(); }
  // A row written again after it was shown is new text: a prompt shown
  // once more is shown once more.
  void RowChanged(const Screen&, int row, int, int last) override {
    Row& r = At(row);
    r.shown = false;
    r.written_to = std::max(r.written_to, last);
    prompt_changed_ = true;
  }
  void RowCleared(const Screen& screen, int row, int first, int) override {
    Row& r = At(row);
    r.shown = false;
    r.written_to = std::min(r.written_to, first - 1);
    // A row cleared from its start begins a line of its own.
    if (first <= screen.WindowLeft()) r.continued = false;
    prompt_changed_ = true;
  }
  void CursorMoved(int, int) override {}
  void CursorPlaced(int column, int row) override {
    placed_column_ = column;
    placed_row_ = row;
  }

  void Scrolled(const Screen&, int top, int bottom, int, int) override {
    for (int row = top; row < bottom; ++row) At(row) = At(row + 1);
    At(bottom) = Row{};
    At(bottom).continued = std::exchange(wrap_below_bottom_, false);
    if (placed_row_ >= top && placed_row_ <= bottom) --placed_row_;
  }

  void LineEnded(const Screen& screen, int row) override {
    const int first = LineStart(screen, row);
    bool shown = true;
    for (int r = first; r <= row; ++r) shown = shown && At(r).shown;
    if (!shown) Emit(LineText(screen, first, row), true);
    for (int r = first; r <= row; ++r) At(r).shown = true;
    // The next row starts a line of its own; what is left there of an
    // earlier, longer state of this line is no line to write.
    if (row < screen.WindowBottom() && std::exchange(At(row + 1).continued, false)) {
      At(row + 1).shown = true;
    }
  }
  void LineWrapped(const Screen& screen, int row) override {
    if (row < screen.WindowBottom()) {
      At(row + 1).continued = true;
    } else {
      wrap_below_bottom_ = true;  // the window scrolls next
    }
  }

  void AwaitingKey(const Screen& screen) override {
    if (!prompt_changed_) return;
    const int row = screen.CursorRow();
    const int first = LineStart(screen, row);
    std::string text = LineText(screen, first, row);
    // What the prompt wrote since the cursor was placed on its line; the
    // rest of the line is written once, when it ends.
    if (placed_row_ >= first && placed_row_ <= row) {
      const size_t from = static_cast<size_t>(placed_row_ - first) * kScreenColumns +
                          static_cast<size_t>(placed_column_ - 1);
      text.erase(0, std::min(from, text.size()));
    }
    if (text.empty()) return;
    prompt_changed_ = false;
    Emit(text, true);
    if (prompt_fd_ >= 0) WriteAll(prompt_fd_, Line(text));  // best effort: the log has it too
  }

  void Finish(const Screen& screen) override {
    const int row = screen.CursorRow();
    const int first = LineStart(screen, row);
    bool shown = true;
    for (int r = first; r <= row; ++r) shown = shown && At(r).shown;
    const std::string text = LineText(screen, first, row);
    if (!shown && !text.empty()) Emit(text, false);
  }

 private:
  struct Row {
    bool shown = false;      // written out since it last changed
    int written_to = 0;      // the last column written (0: none)
    bool continued = false;  // the line of the row above wrapped into it
  };
  Row& At(int row) {
    if (row >= static_cast<int>(rows_.size())) rows_.resize(static_cast<size_t>(row) + 1);
    return rows_[static_cast<size_t>(row)];
  }
  // The first row of the line that `row` belongs to.
  int LineStart(const Screen& screen, int row) {
    int first = row;
    while (first > screen.WindowTop() && At(first).continued) --first;
    return first;
  }
  // The row's characters as far as they were written (trailing spaces
  // written kept), and at least up to its last one that is not a space.
  std::string Text(const Screen& screen, int row) {
    std::string text = screen.RowText(row);
    for (int column = static_cast<int>(text.size()) + 1; column <= At(row).written_to; ++column) {
      text += screen.At(column, row).ch;
    }
    return text;
  }
  // Rows first..last as one line: every row but the last is full.
  std::string LineText(const Screen& screen, int first, int last) {
    std::string text;
    for (int row = first; row < last; ++row) {
      std::string part = Text(screen, row);
      part.resize(kScreenColumns, ' ');
      text += part;
    }
    return text + Text(screen, last);
  }

  // Control bytes would act on whatever shows the output later; they are
  // shown as "?".
  static std::string Line(const std::string& text) {
    std::string line;
    line.reserve(text.size() + 1);
    for (char c : text) {
      const unsigned char byte = static_cast<unsigned char>(c);
      line += (byte < 0x20 || byte == 0x7F) ? '?' : c;
    }
    line += '\n';
    return line;
  }

  void Emit(const std::string& text, bool errors_stop) {
    if (!WriteAll(fd_, Line(text)) && errors_stop) {
      RunTimeErrorStop(kDiskWriteError, "console output");
    }
  }

  int fd_;
  int prompt_fd_;
  std::vector<Row> rows_;
  bool wrap_below_bottom_ = false;  // a wrap at the window's last row
  bool prompt_changed_ = true;      // written to since the last prompt shown
  int placed_column_ = 1;           // where the cursor was last placed
  int placed_row_ = 1;
};

}  // namespace

std::unique_ptr<ScreenBackend> MakePlainBackend(int fd, int prompt_fd) {
  return std::make_unique<PlainBackend>(fd, prompt_fd);
}

}  // namespace tv::platform

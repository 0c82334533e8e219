#include "common/platform/plain_screen.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/platform/fd_output.h"
#include "common/platform/program_exit.h"

namespace platform {

namespace {

// Each finished console line is written once, whole and as written: the
// back end follows which rows were written out already (so a row the cursor
// comes back to, such as an old start-up message, is not written again),
// how far each row was written (so its written trailing spaces stay), and
// joins a line that wrapped at the window's edge with its continuation.
class PlainBackend : public ScreenBackend {
 public:
  PlainBackend(int fd, int prompt_fd) : fd_(fd), prompt_fd_(prompt_fd) {}
  ~PlainBackend() override {
    if (prompt_fd_ >= 0) close(prompt_fd_);
  }
  PlainBackend(const PlainBackend&) = delete;
  PlainBackend& operator=(const PlainBackend&) = delete;

  void Clear() override {
    rows_.clear();
    carry_.clear();
  }
  // A row written again after it was shown is new text: a prompt shown
  // once more is shown once more.
  void RowChanged(const Screen&, int row, int, int last) override {
    Row& r = At(row);
    r.shown = false;
    r.written_to = std::max(r.written_to, last);
  }
  void RowCleared(const Screen&, int row, int first, int) override {
    Row& r = At(row);
    r.shown = false;
    r.written_to = std::min(r.written_to, first - 1);
  }
  void CursorMoved(int, int) override {}

  void Scrolled(const Screen&, int top, int bottom, int, int) override {
    for (int row = top; row < bottom; ++row) At(row) = At(row + 1);
    At(bottom) = Row{};
  }

  void LineEnded(const Screen& screen, int row) override {
    const std::string text = carry_ + Text(screen, row);
    carry_.clear();
    Row& r = At(row);
    if (!r.shown) Emit(text, true);
    r.shown = true;
  }
  void LineWrapped(const Screen& screen, int row) override {
    carry_ += Text(screen, row);
    At(row).shown = true;
  }

  void AwaitingKey(const Screen& screen) override {
    if (ShowCursorRow(screen, true) && prompt_fd_ >= 0) {
      WriteAll(prompt_fd_, Line(shown_text_));  // best effort: the log has it too
    }
  }

  void Finish(const Screen& screen) override { ShowCursorRow(screen, false); }

 private:
  struct Row {
    bool shown = false;  // written out since it last changed
    int written_to = 0;  // the last column written (0: none)
  };
  Row& At(int row) {
    if (row >= static_cast<int>(rows_.size())) rows_.resize(static_cast<size_t>(row) + 1);
    return rows_[static_cast<size_t>(row)];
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

  // Writes the cursor's row unless it is empty or was written out already;
  // returns whether it wrote it.
  bool ShowCursorRow(const Screen& screen, bool errors_stop) {
    const int row = screen.CursorRow();
    const std::string text = carry_ + Text(screen, row);
    if (text.empty() || At(row).shown) return false;
    At(row).shown = true;
    shown_text_ = text;
    Emit(text, errors_stop);
    return true;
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
  std::string carry_;       // the rows of a line that wrapped, so far
  std::string shown_text_;  // the prompt last shown
};

}  // namespace

std::unique_ptr<ScreenBackend> MakePlainBackend(int fd, int prompt_fd) {
  return std::make_unique<PlainBackend>(fd, prompt_fd);
}

}  // namespace platform

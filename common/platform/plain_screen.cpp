#include "common/platform/plain_screen.h"

#include <unistd.h>

#include <string>

#include "common/platform/fd_output.h"
#include "common/platform/program_exit.h"

namespace platform {

namespace {

class PlainBackend : public ScreenBackend {
 public:
  PlainBackend(int fd, int prompt_fd) : fd_(fd), prompt_fd_(prompt_fd) {}
  ~PlainBackend() override {
    if (prompt_fd_ >= 0) close(prompt_fd_);
  }
  PlainBackend(const PlainBackend&) = delete;
  PlainBackend& operator=(const PlainBackend&) = delete;

  void Clear() override {}
  // A row written again after it was shown is new text: a prompt shown
  // once more is shown once more.
  void RowChanged(const Screen&, int row, int, int) override {
    if (row == shown_row_) shown_row_ = 0;
  }
  void CursorMoved(int, int) override {}

  void Scrolled(const Screen&, int top, int bottom, int, int) override {
    if (shown_row_ >= top && shown_row_ <= bottom) --shown_row_;
    if (shown_row_ < top) shown_row_ = 0;
  }

  void LineEnded(const Screen& screen, int row) override {
    const std::string text = screen.RowText(row);
    const bool already_shown = row == shown_row_ && text == shown_text_;
    shown_row_ = 0;
    if (!already_shown) Emit(text, true);
  }

  void AwaitingKey(const Screen& screen) override {
    if (ShowCursorRow(screen, true) && prompt_fd_ >= 0) {
      WriteAll(prompt_fd_, Line(shown_text_));  // best effort: the log has it too
    }
  }

  void Finish(const Screen& screen) override { ShowCursorRow(screen, false); }

 private:
  // Writes the cursor's row unless it is empty or was just written; returns
  // whether it wrote it.
  bool ShowCursorRow(const Screen& screen, bool errors_stop) {
    const int row = screen.CursorRow();
    const std::string text = screen.RowText(row);
    if (text.empty() || (row == shown_row_ && text == shown_text_)) return false;
    shown_row_ = row;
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
  int shown_row_ = 0;
  std::string shown_text_;
};

}  // namespace

std::unique_ptr<ScreenBackend> MakePlainBackend(int fd, int prompt_fd) {
  return std::make_unique<PlainBackend>(fd, prompt_fd);
}

}  // namespace platform

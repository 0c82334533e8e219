#include "common/platform/plain_screen.h"

#include <string>

#include "common/platform/fd_output.h"
#include "common/platform/program_exit.h"

namespace platform {

namespace {

class PlainBackend : public ScreenBackend {
 public:
  explicit PlainBackend(int fd) : fd_(fd) {}

  void Clear() override {}
  void RowChanged(const Screen&, int, int, int) override {}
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

  void AwaitingKey(const Screen& screen) override { ShowCursorRow(screen, true); }

  void Finish(const Screen& screen) override { ShowCursorRow(screen, false); }

 private:
  void ShowCursorRow(const Screen& screen, bool errors_stop) {
    const int row = screen.CursorRow();
    const std::string text = screen.RowText(row);
    if (text.empty() || (row == shown_row_ && text == shown_text_)) return;
    shown_row_ = row;
    shown_text_ = text;
    Emit(text, errors_stop);
  }

  // Control bytes would act on whatever shows the output later; they are
  // shown as "?".
  void Emit(const std::string& text, bool errors_stop) {
    std::string line;
    line.reserve(text.size() + 1);
    for (char c : text) {
      const unsigned char byte = static_cast<unsigned char>(c);
      line += (byte < 0x20 || byte == 0x7F) ? '?' : c;
    }
    line += '\n';
    if (!WriteAll(fd_, line) && errors_stop) {
      RunTimeErrorStop(kDiskWriteError, "console output");
    }
  }

  int fd_;
  int shown_row_ = 0;
  std::string shown_text_;
};

}  // namespace

std::unique_ptr<ScreenBackend> MakePlainBackend(int fd) {
  return std::make_unique<PlainBackend>(fd);
}

}  // namespace platform

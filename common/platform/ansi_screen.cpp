#include "common/platform/ansi_screen.h"

#include <locale.h>
#include <wchar.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "common/platform/fd_output.h"
#include "common/platform/process_signals.h"
#include "common/platform/program_exit.h"

namespace tv::platform {

namespace {

constexpr auto kCoalesceInterval = std::chrono::milliseconds(15);

// PC colour numbers to ANSI colour numbers.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(uint8_t attr) {
  const int foreground = attr & 0x0F, background = (attr >> 4) & 0x07;
  std::string sgr = "\x1b[0";
  if (foreground & 0x08) sgr += ";1";
  // Light grey on black is the terminal's own colour pair, so that the
  // console reads well on dark and light terminals alike.
  if (!((foreground & 0x07) == 7 && background == 0)) {
    sgr += ";3" + std::to_string(kAnsiColour[foreground & 0x07]);
    sgr += ";4" + std::to_string(kAnsiColour[background]);
  }
  if (attr & 0x80) sgr += ";5";
  return sgr + "m";
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// One thing shown on the terminal: `cells` model cells starting at `first`,
// taking `width` terminal columns, shown as `bytes`.
struct Unit {
  int first;
  int cells;
  int width;
  std::string bytes;
};

// Widths of code points as a UTF-8 terminal shows them, looked up in a
// UTF-8 locale used by this lookup only, so that nothing else of the
// program sees a changed locale.
class Utf8Widths {
 public:
  Utf8Widths() {
    locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (locale_ == static_cast<locale_t>(0)) {
      locale_ = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    }
  }
  ~Utf8Widths() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  Utf8Widths(const Utf8Widths&) = delete;
  Utf8Widths& operator=(const Utf8Widths&) = delete;

  // The columns the character takes, or -1 when it is not printable.
  int Width(char32_t code) const {
    if (locale_ == static_cast<locale_t>(0)) return -1;
    const locale_t previous = uselocale(locale_);
    const int width = wcwidth(static_cast<wchar_t>(code));
    uselocale(previous);
    return width;
  }

 private:
  locale_t locale_ = static_cast<locale_t>(0);
};

// The length of the valid UTF-8 sequence starting at `column` (within the
// row), and its code point; 0 when there is none or it is a C1 control.
int DecodeUtf8(const Screen& screen, int row, int column, char32_t* code) {
  const auto byte = [&](int c) { return static_cast<unsigned char>(screen.At(c, row).ch); };
  const unsigned char lead = byte(column);
  int length;
  char32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
  } else {
    return 0;
  }
  if (column + length - 1 > kScreenColumns) return 0;
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(column + i);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  if (value < 0xA0) return 0;
  *code = value;
  return length;
}

// The row as the terminal shows it, cell by cell; `widths` is null when
// the terminal does not take UTF-8.
std::vector<Unit> LayOutRow(const Screen& screen, int row, const Utf8Widths* widths) {
  std::vector<Unit> units;
  units.reserve(kScreenColumns);
  for (int column = 1; column <= kScreenColumns;) {
    const char ch = screen.At(column, row).ch;
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F) {
      units.push_back({column, 1, 1, std::string(1, ch)});
      ++column;
      continue;
    }
    char32_t code = 0;
    const int length = (widths && byte >= 0x80) ? DecodeUtf8(screen, row, column, &code) : 0;
    const int width = length > 0 ? widths->Width(code) : -1;
    if (width >= 1) {
      std::string bytes;
      for (int i = 0; i < length; ++i) bytes += screen.At(column + i, row).ch;
      units.push_back({column, length, width, bytes});
      column += length;
    } else {
      units.push_back({column, 1, 1, "?"});
      ++column;
    }
  }
  return units;
}

bool RowHasHighBytes(const Screen& screen, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (static_cast<unsigned char>(screen.At(column, row).ch) >= 0x80) return true;
  }
  return false;
}

bool Blank(const Cell& cell) { return cell.ch == ' ' && (cell.attr & 0x70) == 0; }

std::string Render(const Screen& screen, int row, const Utf8Widths* widths, int* visual_width) {
  const std::vector<Unit> units = LayOutRow(screen, row, widths);
  size_t shown = units.size();
  while (shown > 0 && Blank(screen.At(units[shown - 1].first, row))) --shown;
  std::string out;
  int current = -1;
  int width = 0;
  for (size_t i = 0; i < shown; ++i) {
    const uint8_t attr = screen.At(units[i].first, row).attr;
    if (attr != current) {
      out += Sgr(attr);
      current = attr;
    }
    out += units[i].bytes;
    width += units[i].width;
  }
  if (current != kLightGrey && current != -1) out += Sgr(kLightGrey);
  *visual_width = width;
  return out;
}

int Visual(const Screen& screen, int row, int column, const Utf8Widths* widths) {
  int visual = 1;
  for (const Unit& unit : LayOutRow(screen, row, widths)) {
    if (unit.first + unit.cells > column) break;
    visual += unit.width;
  }
  return visual;
}

class AnsiBackend : public ScreenBackend {
 public:
  AnsiBackend(int fd, const AnsiOptions& options)
      : fd_(fd), options_(options), dirty_(static_cast<size_t>(options.rows) + 2, false) {
    if (options_.utf8) widths_ = std::make_unique<Utf8Widths>();
    if (options_.restore_on_signal) {
      signals::SetScreenReset(fd_, "\x1b[0m\x1b[r" + CursorTo(options_.rows, 1) + "\r\n");
    }
  }

  ~AnsiBackend() override {
    if (options_.restore_on_signal) signals::ClearScreenReset();
  }

  void Clear() override {
    out_ += "\x1b[0m\x1b[r\x1b[H\x1b[2J";
    MarkAll();
  }

  void RowChanged(const Screen&, int row, int, int) override { Mark(row); }

  void Scrolled(const Screen&, int top, int bottom, int left, int right) override {
    // A window of one row has no scroll region (a terminal refuses one, and
    // the index would then scroll the whole screen): the row is redrawn.
    if (left != 1 || right != kScreenColumns || top == bottom) {
      for (int row = top; row <= bottom; ++row) Mark(row);
      return;
    }
    // The terminal's rows move as the model's did, and so do the marks of
    // rows not yet redrawn.
    out_ += "\x1b[0m\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r" +
            CursorTo(bottom, 1) + "\x1b" + "D\x1b[r";
    for (int row = top; row < bottom; ++row) dirty_[row] = dirty_[row + 1];
    dirty_[bottom] = true;
    any_dirty_ = true;
  }

  void CursorMoved(int, int) override { cursor_moved_ = true; }
  void LineEnded(const Screen&, int) override {}

  void OperationDone(const Screen& screen) override {
    if (!options_.coalesce || std::chrono::steady_clock::now() - last_flush_ >= kCoalesceInterval) {
      Flush(screen, true);
    }
  }

  void AwaitingKey(const Screen& screen) override { Flush(screen, true); }
  void Flush(const Screen& screen) override { Flush(screen, true); }

  void Finish(const Screen& screen) override {
    int last = 0;
    for (int row = 1; row <= screen.Rows(); ++row) {
      if (!screen.RowText(row).empty()) last = row;
    }
    out_ += "\x1b[0m\x1b[r";
    Flush(screen, false);
    std::string end = last > 0 ? CursorTo(last, 1) + "\r\n" : CursorTo(1, 1);
    WriteAll(fd_, end);
    if (options_.restore_on_signal) signals::ClearScreenReset();
  }

 private:
  void Mark(int row) {
    if (row >= 1 && row <= options_.rows) dirty_[row] = true;
    any_dirty_ = true;
  }
  void MarkAll() {
    for (int row = 1; row <= options_.rows; ++row) dirty_[row] = true;
    any_dirty_ = true;
  }

  void Flush(const Screen& screen, bool errors_stop) {
    const int continued = signals::ContinuedCount();
    if (continued != continued_) {  // back from a stop: the shell wrote meanwhile
      continued_ = continued;
      MarkAll();
    }
    if (any_dirty_) {
      for (int row = 1; row <= options_.rows && row <= screen.Rows(); ++row) {
        if (!dirty_[row]) continue;
        dirty_[row] = false;
        int width = 0;
        const Utf8Widths* widths = RowHasHighBytes(screen, row) ? widths_.get() : nullptr;
        out_ += CursorTo(row, 1) + Render(screen, row, widths, &width);
        // On a terminal of exactly 80 columns a full row leaves the cursor
        // waiting to wrap on its last cell, which an erase would wipe.
        if (width < options_.columns) out_ += "\x1b[K";
      }
      any_dirty_ = false;
      cursor_moved_ = true;
    }
    if (cursor_moved_) {
      const int row = screen.CursorRow();
      const Utf8Widths* widths = RowHasHighBytes(screen, row) ? widths_.get() : nullptr;
      out_ += CursorTo(row, Visual(screen, row, screen.CursorColumn(), widths));
      cursor_moved_ = false;
    }
    last_flush_ = std::chrono::steady_clock::now();
    if (out_.empty()) return;
    const bool ok = WriteAll(fd_, out_);
    out_.clear();
    if (!ok && errors_stop) RunTimeErrorStop(kDiskWriteError, "console output");
  }

  int fd_;
  AnsiOptions options_;
  std::unique_ptr<Utf8Widths> widths_;
  std::vector<bool> dirty_;
  bool any_dirty_ = false;
  bool cursor_moved_ = false;
  std::string out_;
  std::chrono::steady_clock::time_point last_flush_{};
  int continued_ = signals::ContinuedCount();
};

}  // namespace

std::unique_ptr<ScreenBackend> MakeAnsiBackend(int fd, const AnsiOptions& options) {
  return std::make_unique<AnsiBackend>(fd, options);
}

std::string RenderRow(const Screen& screen, int row, bool utf8, int* visual_width) {
  std::unique_ptr<Utf8Widths> widths;
  if (utf8) widths = std::make_unique<Utf8Widths>();
  return Render(screen, row, widths.get(), visual_width);
}

int VisualColumn(const Screen& screen, int row, int column, bool utf8) {
  std::unique_ptr<Utf8Widths> widths;
  if (utf8) widths = std::make_unique<Utf8Widths>();
  return Visual(screen, row, column, widths.get());
}

bool EnvironmentWantsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text(value);
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text.find("UTF-8") != std::string::npos || text.find("UTF8") != std::string::npos;
  }
  return false;
}

}  // namespace tv::platform

#include "tolvane/driver/console_report.h"

#include <algorithm>
#include <charconv>

#include "common/platform/keyboard.h"
#include "tolvane/driver/print_job.h"

namespace tolvane {
namespace {

// The position `back` columns before `p`, going back over the start of a
// row to the end of the row above it (a job line longer than the window
// wraps), never before the window's first cell.
ConsolePosition StepBack(ConsolePosition p, int back, int columns) {
  int index = (p.y - 1) * columns + (p.x - 1) - back;
  index = std::max(index, 0);
  return {index % columns + 1, index / columns + 1};
}

}  // namespace

std::string SpinnerText(const tv::Spinner& spinner, int count) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  std::string text(1, spinner.Current());
  if (length < 4) text.append(4 - length, ' ');
  text.append(digits, length);
  return text;
}

void ConsoleReport::BeginJob(std::string_view shown_name) {
  job_head_ = "Printing ";
  job_head_ += shown_name;
  console_.Write(job_head_);
}

// Text of the job line before the page count, kept to write the line
// again after a lost connection.
void ConsoleReport::AddToJobHead(const std::string& text) {
  job_head_ += text;
  console_.Write(text);
}

void ConsoleReport::ReadAsUtf8() { AddToJobHead(" as UTF-8"); }
void ConsoleReport::ReadAsUtf16() { AddToJobHead(" as UTF-16"); }
void ConsoleReport::InvalidSequences(uint64_t count) {
  AddToJobHead(", " + std::to_string(count) + " invalid as ??");
}

void ConsoleReport::PagesCounted(uint64_t pages, uint64_t not_in_font) {
  const std::string count = PageCountText(pages, not_in_font);
  job_head_ += count;
  console_.Write(count);
  status_ = console_.Where();
  start_ = clock_.Now();
}

void ConsoleReport::EndJob() {
  const platform::TimeOfDay end = clock_.Now();
  const platform::Screen& screen = console_.io().screen();
  console_.GotoXY(StepBack(status_, 4, screen.WindowRight() - screen.WindowLeft() + 1));
  console_.Write(ElapsedTimeText(start_, end));
  console_.ClrEol();
  console_.WriteLine();
}

void ConsoleReport::DownloadStarted(uint64_t page_number, int to_send) {
  console_.GotoXY(status_);
  console_.Write("pg#=" + std::to_string(page_number) + "  ");
  console_.ClrEol();
  spinner_at_ = console_.Where();
  console_.Write(SpinnerText(spinner_, to_send));
}

void ConsoleReport::GlyphSent(int left) {
  console_.GotoXY(spinner_at_);
  spinner_.Advance();
  console_.Write(SpinnerText(spinner_, left));
}

void ConsoleReport::PageSentAgain(uint64_t page_number) {
  console_.GotoXY(status_);
  console_.Write("connection lost; page " + std::to_string(page_number) + " sent again");
  console_.ClrEol();
  console_.WriteLine();
  console_.Write(job_head_);
  status_ = console_.Where();
}

void ConsoleReport::PrintingAgain(uint64_t first_page, uint64_t lost_page) {
  std::string text = "connection lost; printing again from page " + std::to_string(first_page);
  if (lost_page > first_page) {
    text += ": pages before " + std::to_string(lost_page) + " may print twice";
  }
  console_.GotoXY(status_);
  console_.Write(text);
  console_.ClrEol();
  console_.WriteLine();
  console_.Write(job_head_);
  status_ = console_.Where();
}

bool ConsoleReport::RetryAfterPrintingError() {
  console_.PrintingErrorPrompt();  // ESC ends the program here
  return true;
}

void ConsoleReport::WaitInterrupted() { console_.Write({}); }

bool ConsoleReport::PauseAfterPage() {
  console_.GotoXY(status_);
  console_.Write("Press any key to continue...");
  console_.ClrEol();
  console_.Beep();
  const int key = console_.io().ReadKey();
  if (key == 0) {
    console_.io().ReadKey();
  } else if (key == platform::kKeyEsc) {
    return false;
  }
  return true;
}

}  // namespace tolvane

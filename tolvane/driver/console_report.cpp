/*
 * Draws the job line and its changing status by going back to remembered cursor positions.
 * BeginJob writes the head, PagesCounted completes it and sets status_ and start_, and EndJob and
 * the later status reports write from there, so those two must come first. The replies to the
 * printer side run through Guard, which turns a ProgramExit into a stop and keeps it for
 * ActOnStop. BeginJob and EndJob are unguarded, so an exit raised in them goes straight to the
 * caller.
 */
#include "tolvane/driver/console_report.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "common/platform/keyboard.h"
#include "tolvane/driver/print_job.h"

namespace tv::tolvane {
namespace {

// The position `back` columns before `p`, going back over the start of a
// row to the end of the row above it (a job line longer than the window
// wraps), never before the window's first cell.
ConsolePosition StepBack(ConsolePosition p, int back, int columns) {
  // Cells are numbered from 0 across the rows: in 80 columns, 4 back from column 3 of row 2 is 80
  // + 2 - 4 = 78, which is column 79 of row 1.
  int index = (p.y - 1) * columns + (p.x - 1) - back;
  index = std::max(index, 0);
  return {index % columns + 1, index / columns + 1};
}

}  // namespace

std::string_view SpinnerText::Of(const tv::Spinner& spinner, int count) {
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  char* at = text_.data();
  *at++ = spinner.Current();
  // A count of 5 gets three spaces, while 12345 gets none and makes the text one column wider.
  for (size_t pad = length; pad < 4; ++pad) *at++ = ' ';
  std::memcpy(at, digits, length);
  return {text_.data(), static_cast<size_t>(at + length - text_.data())};
}

void ConsoleReport::BeginJob(std::string_view shown_name) {
  job_head_ = "Printing ";
  job_head_ += shown_name;
  // Set, not raised, so that a lower row reached by the job before is forgotten.
  line_bottom_ = console_.Where().y;
  console_.Write(job_head_);
  NoteReach();
}

void ConsoleReport::ClearToLineEnd() {
  const ConsolePosition at = console_.Where();
  console_.ClrEol();
  for (int y = at.y + 1; y <= line_bottom_; ++y) {
    console_.GotoXY({1, y});
    console_.ClrEol();
  }
  console_.GotoXY(at);
  line_bottom_ = at.y;
}

// Text of the job line before the page count, kept to write the line
// again after a lost connection.
void ConsoleReport::AddToJobHead(const std::string& text) {
  job_head_ += text;
  console_.Write(text);
  NoteReach();
}

template <class Body>
Reply ConsoleReport::Guard(Body body) {
  // After a first stop nothing more is written, and the kept exit is not replaced.
  if (stop_) return Reply::kStop;
  try {
    body();
    NoteReach();
    return Reply::kGoOn;
  } catch (const platform::ProgramExit& exit) {
    stop_ = exit;
    return Reply::kStop;
  }
}

Reply ConsoleReport::ReadAsUtf8() {
  return Guard([&] { AddToJobHead(" as UTF-8"); });
}
Reply ConsoleReport::ReadAsUtf16() {
  return Guard([&] { AddToJobHead(" as UTF-16"); });
}
Reply ConsoleReport::InvalidSequences(uint64_t count) {
  return Guard([&] { AddToJobHead(", " + std::to_string(count) + " invalid as ??"); });
}

void ConsoleReport::ActOnStop() {
  if (!stop_) return;
  const platform::ProgramExit exit = *stop_;
  // Cleared before the throw, so the same exit is not raised twice and later reports run again.
  stop_.reset();
  throw exit;
}

Reply ConsoleReport::PagesCounted(uint64_t pages, uint64_t not_in_font) {
  return Guard([&] {
    const std::string count = PageCountText(pages, not_in_font);
    job_head_ += count;
    console_.Write(count);
    status_ = console_.Where();
    start_ = clock_.Now();
  });
}

void ConsoleReport::EndJob() {
  const platform::TimeOfDay end = clock_.Now();
  const platform::Screen& screen = console_.io().screen();
  // The count text ends in ") - ", so four columns back is its closing parenthesis: "(12 pages) -
  // " becomes "(12 pages in 0 sec)".
  console_.GotoXY(StepBack(status_, 4, screen.WindowRight() - screen.WindowLeft() + 1));
  console_.Write(ElapsedTimeText(start_, end));
  ClearToLineEnd();
  console_.WriteLine();
}

Reply ConsoleReport::DownloadStarted(uint64_t page_number, int to_send) {
  return Guard([&] {
    console_.GotoXY(status_);
    char text[32] = "pg#=";
    // Two bytes are held back for the spaces; a 64-bit number has at most 20 digits, so 4 + 20 + 2
    // fits in 32.
    char* const end = std::to_chars(text + 4, text + sizeof text - 2, page_number).ptr;
    std::memcpy(end, "  ", 2);
    console_.Write(std::string_view(text, static_cast<size_t>(end + 2 - text)));
    ClearToLineEnd();
    // Taken anew for each page, as the width of the number moves it: page 10 puts the spinner one
    // column right of page 9.
    spinner_at_ = console_.Where();
    console_.Write(spinner_text_.Of(spinner_, to_send));
  });
}

Reply ConsoleReport::GlyphSent(int left) {
  return Guard([&] {
    console_.GotoXY(spinner_at_);
    spinner_.Advance();
    console_.Write(spinner_text_.Of(spinner_, left));
  });
}

Reply ConsoleReport::PageSentAgain(uint64_t page_number) {
  return Guard([&] {
    console_.GotoXY(status_);
    console_.Write("connection lost; page " + std::to_string(page_number) + " sent again");
    ClearToLineEnd();
    console_.WriteLine();
    console_.Write(job_head_);
    status_ = console_.Where();
  });
}

Reply ConsoleReport::PrintingAgain(uint64_t first_page, uint64_t lost_page) {
  return Guard([&] {
    std::string text = "connection lost; printing again from page " + std::to_string(first_page);
    // With first page 3 and lost page 5, pages 3 and 4 may come out twice; when both are equal
    // there is no such page.
    if (lost_page > first_page) {
      text += ": pages before " + std::to_string(lost_page) + " may print twice";
    }
    console_.GotoXY(status_);
    console_.Write(text);
    ClearToLineEnd();
    console_.WriteLine();
    console_.Write(job_head_);
    status_ = console_.Where();
  });
}

bool ConsoleReport::RetryAfterPrintingError() {
  // ESC ends the program there: the printer side gives up, and the driver
  // ends as the prompt asked (ActOnStop).
  return Guard([&] { console_.PrintingErrorPrompt(); }) == Reply::kGoOn;
}

// A pending Ctrl-Break is seen at the console's next write.
Reply ConsoleReport::WaitInterrupted() {
  return Guard([&] { console_.Write({}); });
}

PauseReply ConsoleReport::PauseAfterPage() {
  PauseReply reply = PauseReply::kPauseAgain;
  const Reply asked = Guard([&] {
    console_.GotoXY(status_);
    console_.Write("Press any key to continue...");
    ClearToLineEnd();
    console_.Beep();
    const int key = console_.io().ReadKey();
    if (key == 0) {
      // The second code of an extended key is read and dropped, so it neither ends the pauses nor
      // answers the next prompt.
      console_.io().ReadKey();
    } else if (key == platform::kKeyEsc) {
      reply = PauseReply::kNoMorePauses;
    }
  });
  return asked == Reply::kStop ? PauseReply::kStop : reply;
}

}  // namespace tv::tolvane

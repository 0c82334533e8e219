// The console's side of printing a document: the job line ("Printing
// MEMO.GB (12 pages) - pg#=3  |  12", ending "(12 pages in 0 sec)"), the
// download status with its spinner, the printing-error prompt and the
// pause prompt. It is the PrintProgress and the PrinterOperator the
// driver gives the printer side. Where the console ends the program on the
// way (Ctrl-Break, ESC at the printing-error prompt) the report answers the
// printer side with a stop (or a give-up) and keeps the end, which the
// driver acts on once the printer side has returned (ActOnStop).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform/clock.h"
#include "common/platform/program_exit.h"
#include "common/spinner.h"
#include "tolvane/driver/console.h"
#include "tolvane/printer/printer_operator.h"

namespace tv::tolvane {

// The characters of the download status spinner, in turn.
inline constexpr std::string_view kSpinner = "|\\-/";

// The spinner character and the count right-aligned in 4 columns, made
// in place (it is written for every glyph sent).
class SpinnerText {
 public:
  // The text, valid until the next call.
  std::string_view Of(const tv::Spinner& spinner, int count);

 private:
  std::array<char, 16> text_{};
};

class ConsoleReport final : public PrintProgress, public PrinterOperator {
 public:
  ConsoleReport(Console& console, platform::Clock& clock) : console_(console), clock_(clock) {}

  // "Printing " and the name; the rest of the job line follows.
  void BeginJob(std::string_view shown_name);
  // Ends the job line with the time the job took (it replaces the end of
  // the count text: " - " and the status).
  void EndJob();

  // " as UTF-8" on the job line.
  Reply ReadAsUtf8() override;
  Reply ReadAsUtf16() override;
  Reply InvalidSequences(uint64_t count) override;
  Reply PagesCounted(uint64_t pages, uint64_t not_in_font) override;
  Reply DownloadStarted(uint64_t page_number, int to_send) override;
  Reply GlyphSent(int left) override;
  // "connection lost; page # sent again" ends the job line, and the job
  // line starts again below it.
  Reply PageSentAgain(uint64_t page_number) override;
  Reply PrintingAgain(uint64_t first_page, uint64_t lost_page) override;

  bool RetryAfterPrintingError() override;
  Reply WaitInterrupted() override;
  PauseReply PauseAfterPage() override;

  // Ends the program as the console asked while the printer side was
  // printing (the ProgramExit it raised); returns when it asked nothing.
  void ActOnStop();

  const tv::Spinner& spinner() const { return spinner_; }

 private:
  void AddToJobHead(const std::string& text);
  // The lowest row the job line has reached (a line longer than the
  // window wraps into the rows below).
  void NoteReach() { line_bottom_ = std::max(line_bottom_, console_.Where().y); }
  // Clears from the cursor to the end of its row and the rows below it the
  // job line reached: a shorter text written over a longer one that wrapped
  // leaves nothing of it.
  void ClearToLineEnd();
  Console& console_;
  platform::Clock& clock_;
  std::string job_head_;        // "Printing NAME (N pages) - "
  ConsolePosition status_;      // where the job's status goes
  ConsolePosition spinner_at_;  // the spinner within it
  int line_bottom_ = 0;
  platform::TimeOfDay start_{};
  SpinnerText spinner_text_;
  tv::Spinner spinner_{kSpinner};  // carries over from page to page and job to job
  std::optional<platform::ProgramExit> stop_;

  // Runs a part of the report; an end of the program raised on the way is
  // kept in stop_ and answered with a stop.
  template <class Body>
  Reply Guard(Body body);
};

}  // namespace tv::tolvane

// The console's side of printing a document: the job line ("Printing
// MEMO.GB (12 pages) - pg#=3  |  12", ending "(12 pages in 0 sec)"), the
// download status with its spinner, the printing-error prompt and the
// pause prompt. It is the PrintProgress and the PrinterOperator the
// driver gives the printer side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform/clock.h"
#include "common/spinner.h"
#include "tolvane/driver/console.h"
#include "tolvane/printer/printer_operator.h"

namespace tolvane {

// The characters of the download status spinner, in turn.
inline constexpr std::string_view kSpinner = "|\\-/";

// The spinner character and the count right-aligned in 4 columns.
std::string SpinnerText(const tv::Spinner& spinner, int count);

class ConsoleReport final : public PrintProgress, public PrinterOperator {
 public:
  ConsoleReport(Console& console, platform::Clock& clock) : console_(console), clock_(clock) {}

  // "Printing " and the name; the rest of the job line follows.
  void BeginJob(std::string_view shown_name);
  // Ends the job line with the time the job took (it replaces the end of
  // the count text: " - " and the status).
  void EndJob();

  // " as UTF-8" on the job line.
  void ReadAsUtf8() override;
  void ReadAsUtf16() override;
  void InvalidSequences(uint64_t count) override;
  void PagesCounted(uint64_t pages, uint64_t not_in_font) override;
  void DownloadStarted(uint64_t page_number, int to_send) override;
  void GlyphSent(int left) override;
  // "connection lost; page # sent again" ends the job line, and the job
  // line starts again below it.
  void PageSentAgain(uint64_t page_number) override;
  void PrintingAgain(uint64_t first_page, uint64_t lost_page) override;

  bool RetryAfterPrintingError() override;
  void WaitInterrupted() override;
  bool PauseAfterPage() override;

  const tv::Spinner& spinner() const { return spinner_; }

 private:
  void AddToJobHead(const std::string& text);
  Console& console_;
  platform::Clock& clock_;
  std::string job_head_;        // "Printing NAME (N pages) - "
  ConsolePosition status_;      // where the job's status goes
  ConsolePosition spinner_at_;  // the spinner within it
  platform::TimeOfDay start_{};
  tv::Spinner spinner_{kSpinner};  // carries over from page to page and job to job
};

}  // namespace tolvane

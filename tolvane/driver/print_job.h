// The print job: one input file printed through the document pipeline,
// from its first page to its last page in the print range, with one
// console line that names the file, shows the page count and the per-page
// status, and ends with the time the job took.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform/clock.h"
#include "tolvane/core/settings.h"
#include "tolvane/driver/console.h"
#include "tolvane/driver/console_report.h"
#include "tolvane/printer/document_pipeline.h"
#include "tolvane/printer/print_session.h"

namespace tv::tolvane {

// Everything one job works on; owned by the program.
struct JobContext {
  PrintSettings& settings;
  Console& console;
  ConsoleReport& report;
  PrintSession& session;  // its input is the job's input file
  // What prints each page: the session's page printer when null.
  PagePrinter* printer = nullptr;
};

// Prints the file at `path` (as passed, with its directory part); the
// console line shows `shown_name`. An error of the pipeline ends the
// program with its message and exit code.
// `fd`, when not -1, is the file already open for reading: it is read
// through that descriptor (and closed with the job), not opened by name.
void PrintJob(JobContext& job, const std::string& path, std::string_view shown_name, int fd = -1);

// The text that follows the file name on the job line: " (N pages) - ",
// or ", M characters not in the font (N pages) - " when the font had no
// glyph for M characters of those pages.
std::string PageCountText(uint64_t pages, uint64_t not_in_font = 0);

// The closing report of a job for the two clock readings: " in ", then the
// hours and " hr," when there are any, the minutes and " min," when there
// are any, then the seconds and " sec)". Passing midnight once is allowed.
std::string ElapsedTimeText(platform::TimeOfDay start, platform::TimeOfDay end);

}  // namespace tv::tolvane

/*
 * Runs one input file through the session and frames the run with the console report. An input
 * that cannot be opened returns before the report begins a job, so the caller can go on to the
 * next file; later failures go to the console's Stop. The two text builders produce the pieces of
 * the job line.
 */
#include "tolvane/driver/print_job.h"

#include <algorithm>
#include <optional>

#include "common/platform/files.h"
#include "tolvane/core/reader_options.h"
#include "tolvane/printer/page_header.h"

namespace tv::tolvane {
namespace {

int SecondsOfDay(platform::TimeOfDay t) { return t.hour * 3600 + t.minute * 60 + t.second; }

}  // namespace

std::string ElapsedTimeText(platform::TimeOfDay start, platform::TimeOfDay end) {
  int elapsed = SecondsOfDay(end) - SecondsOfDay(start);
  // A negative difference means midnight passed: 23:59:50 to 0:00:10 gives -86380, plus 86400 is
  // 20 seconds. Whole days are not counted.
  if (elapsed < 0) elapsed += 24 * 3600;
  const int hours = elapsed / 3600;
  // 7445 seconds give 2 hours, 124 % 60 = 4 minutes and 5 seconds.
  const int minutes = elapsed / 60 % 60;
  const int seconds = elapsed % 60;
  std::string text = " in ";
  if (hours > 0) text += std::to_string(hours) + " hr,";
  if (minutes > 0) text += std::to_string(minutes) + " min,";
  text += std::to_string(seconds) + " sec)";
  return text;
}

std::string PageCountText(uint64_t pages, uint64_t not_in_font) {
  std::string text;
  if (not_in_font > 0) {
    text = ", " + std::to_string(not_in_font) +
           (not_in_font == 1 ? " character not in the font" : " characters not in the font");
  }
  // The elapsed-time text is later written over the final ") - ", which is why that text brings
  // its own closing parenthesis.
  return text + " (" + std::to_string(pages) + " pages) - ";
}

void PrintJob(JobContext& job, const std::string& path, std::string_view shown_name, int fd) {
  InputFile& input = job.session.input();
  if (const tv::Status opened = fd >= 0 ? input.OpenDescriptor(fd) : input.Open(path); !opened) {
    job.console.Beep();
    std::string line = "Can't open file " + path + " to print";
    if (opened.failure().kind == tv::ErrorKind::kNotRegularFile) line += ": " + opened.error();
    job.console.WriteLine(line);
    return;
  }
  job.report.BeginJob(shown_name);
  PagePrinter& pages = job.printer ? *job.printer : job.session.page_printer();
  // HEADER: the name as the job line shows it, in the document's font.
  std::optional<HeaderPagePrinter> header;
  // The header printer wraps the page printer and takes its place in PrintDocument; the optional
  // is declared outside this block so that it lives through that call.
  if (job.settings.HEADER) {
    PageReadState& read = job.session.read_state();
    header.emplace(pages, *read.list, job.settings.LINEWIDTH, HeaderDate());
    if (const tv::Status named =
            header->ReadName(shown_name, ReaderOptionsOf(job.settings), read.unicode.glyphs);
        !named) {
      job.console.Stop(named.failure());
    }
  }
  const tv::Expected<uint64_t> next_page =
      job.session.PrintDocument(shown_name, header ? *header : pages);
  // The end of the program the console asked for on the way (Ctrl-Break,
  // ESC at the printing-error prompt) comes first.
  job.report.ActOnStop();
  if (!next_page) job.console.Stop(next_page.failure());
  if (const tv::Status closed = input.Close(); !closed) job.console.Stop(closed.failure());

  // Reading *next_page relies on Stop having ended the program on failure. Three pages numbered
  // from 1 leave 4 for the next job; the cap is applied before narrowing to 32 bits.
  if (job.settings.ContinuousNumbering) {
    job.settings.FirstPageNumber =
        static_cast<uint32_t>(std::min<uint64_t>(*next_page, kNoLastPage));
  }
  job.report.EndJob();
}

}  // namespace tv::tolvane

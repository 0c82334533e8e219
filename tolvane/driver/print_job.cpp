#include "tolvane/driver/print_job.h"

#include <algorithm>

#include "tolvane/text/prescan.h"

namespace tolvane {
namespace {

int SecondsOfDay(platform::TimeOfDay t) { return t.hour * 3600 + t.minute * 60 + t.second; }

// The position `back` columns before `p`, going back over the start of a
// row to the end of the row above it (a job line longer than the window
// wraps), never before the window's first cell.
ConsolePosition StepBack(ConsolePosition p, int back, int columns) {
  int index = (p.y - 1) * columns + (p.x - 1) - back;
  index = std::max(index, 0);
  return {index % columns + 1, index / columns + 1};
}

}  // namespace

std::string_view ShownName(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string ElapsedTimeText(platform::TimeOfDay start, platform::TimeOfDay end) {
  int elapsed = SecondsOfDay(end) - SecondsOfDay(start);
  if (elapsed < 0) elapsed += 24 * 3600;
  const int hours = elapsed / 3600;
  const int minutes = elapsed / 60 % 60;
  const int seconds = elapsed % 60;
  std::string text = " in ";
  if (hours > 0) text += std::to_string(hours) + " hr,";
  if (minutes > 0) text += std::to_string(minutes) + " min,";
  text += std::to_string(seconds) + " sec)";
  return text;
}

std::string PageCountText(uint64_t pages) { return " (" + std::to_string(pages) + " pages) - "; }

void PrintJob(JobContext& job, const std::string& path, std::string_view shown_name) {
  InputFile& input = *job.read.input;
  if (!input.Open(path)) {
    job.console.Beep();
    job.console.WriteLine("Can't open file " + path + " to print");
    return;
  }
  job.read.options = ReaderOptionsOf(job.settings);
  job.read.HzMode = false;
  bool pause = job.settings.PAUSE;
  job.console.Write("Printing ");
  job.console.Write(shown_name);
  const PageRange range = PageRangeOf(job.settings);
  const tv::Expected<uint64_t> counted =
      ScanPendingUses(job.read, job.reader, range, job.pending, job.prescan_observer);
  if (!counted) job.console.Stop(counted.failure());
  job.console.Write(PageCountText(*counted));
  if (const tv::Status restarted = RestartReading(job.read); !restarted) {
    job.console.Stop(restarted.failure());
  }
  const ConsolePosition status = job.console.Where();
  const platform::TimeOfDay start = job.clock.Now();

  uint64_t page = range.first_number;
  do {
    job.reader(job.read);
    if (input.failure()) job.console.Stop(*input.failure());
    if (range.Contains(page)) {
      job.printer.PrintPage(JobPage{page, status, &pause, shown_name});
    }
    ++page;
  } while (!PageLoopEnds(input, range, page));
  if (const tv::Status closed = input.Close(); !closed) job.console.Stop(closed.failure());

  if (job.settings.ContinuousNumbering) {
    job.settings.FirstPageNumber = static_cast<uint32_t>(std::min<uint64_t>(page, kNoLastPage));
  }
  const platform::TimeOfDay end = job.clock.Now();
  job.console.GotoXY(StepBack(
      status, 4,
      job.console.io().screen().WindowRight() - job.console.io().screen().WindowLeft() + 1));
  job.console.Write(ElapsedTimeText(start, end));
  job.console.ClrEol();
  job.console.WriteLine();
}

}  // namespace tolvane

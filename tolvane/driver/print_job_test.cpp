#include "tolvane/driver/print_job.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/console_harness.h"
#include "tests/support/test_files.h"

namespace tv::tolvane {
namespace {

using platform::TimeOfDay;
using testing::ConsoleHarness;
using tv::test::ScratchDir;

TEST(ElapsedTimeTest, Report) {
  struct Case {
    TimeOfDay start, end;
    const char* text;
  };
  const Case cases[] = {
      {{10, 0, 0}, {10, 2, 5}, " in 2 min,5 sec)"}, {{10, 59, 50}, {11, 0, 10}, " in 20 sec)"},
      {{23, 59, 50}, {0, 0, 10}, " in 20 sec)"},  // across midnight
      {{8, 15, 0}, {9, 15, 0}, " in 1 hr,0 sec)"},  {{8, 15, 0}, {8, 16, 1}, " in 1 min,1 sec)"},
      {{12, 0, 0}, {12, 0, 0}, " in 0 sec)"},       {{1, 0, 0}, {3, 4, 5}, " in 2 hr,4 min,5 sec)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ElapsedTimeText(c.start, c.end), c.text);
}

// Records every page the job hands to the printer side.
class RecordingPrinter : public PagePrinter {
 public:
  tv::Status PrintPage(const PrintedPage& page) override {
    pages.push_back(page.number);
    names.emplace_back(page.file_name);
    if (turn_pause_off) *page.pause = false;
    pause_seen.push_back(*page.pause);
    return {};
  }
  std::vector<uint64_t> pages;
  std::vector<std::string> names;
  std::vector<bool> pause_seen;
  bool turn_pause_off = false;
};

// The clock of the job report, set anew for each job.
class JobClock : public platform::Clock {
 public:
  void Set(std::vector<TimeOfDay> times) { clock_ = platform::SetClock(std::move(times)); }
  TimeOfDay Now() override { return clock_.Now(); }

 private:
  platform::SetClock clock_{{{9, 0, 0}}};
};

class PrintJobTest : public ::testing::Test {
 protected:
  // A file of `pages` pages of one line each, separated by form feeds.
  std::string PagesFile(const std::string& name, int pages) {
    std::string text;
    for (int i = 1; i <= pages; ++i) text += "page " + std::to_string(i) + (i < pages ? "\f" : "");
    return dir_.Write(name, text);
  }

  void Job(const std::string& path, std::string_view shown, std::vector<TimeOfDay> times = {},
           PagePrinter* printer = nullptr) {
    if (times.empty()) times = {{9, 0, 0}};
    clock_.Set(times);
    JobContext job{settings_, console_.console, report_, session_, printer ? printer : &printer_};
    PrintJob(job, path, shown);
  }

  PrintSettings settings_;
  ConsoleHarness console_{settings_};
  JobClock clock_;
  ConsoleReport report_{console_.console, clock_};
  PrintSession session_{settings_, report_, report_};
  RecordingPrinter printer_;
  ScratchDir dir_;
};

TEST_F(PrintJobTest, JobLineWithTheTimeTaken) {
  Job(PagesFile("MEMO.GB", 12), "MEMO.GB", {{10, 0, 0}, {10, 2, 5}});
  EXPECT_EQ(console_.Row(1), "Printing MEMO.GB (12 pages in 2 min,5 sec)");
  EXPECT_EQ(console_.io.WhereY(), 2);  // the line is ended
  EXPECT_EQ(printer_.pages, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(printer_.names.front(), "MEMO.GB");
}

TEST_F(PrintJobTest, StdinIsShownAsStdin) {
  Job(dir_.Write("TOLVANE.TMP.x1y2z3", "hello"), "stdin", {{10, 0, 0}, {10, 0, 3}});
  EXPECT_EQ(console_.Row(1), "Printing stdin (1 pages in 3 sec)");
}

TEST_F(PrintJobTest, FileThatCannotBeOpened) {
  settings_.BEEP = true;
  const std::string path = dir_.File("gone.gb");
  Job(path, "gone.gb");
  EXPECT_EQ(console_.Row(1), "Can't open file " + path + " to print");
  EXPECT_EQ(console_.speaker->tones, (std::vector<std::pair<int, int>>{{1600, 200}, {800, 400}}));
  EXPECT_TRUE(printer_.pages.empty());
  // The next file prints normally on the next line.
  Job(PagesFile("next.gb", 1), "next.gb");
  EXPECT_EQ(console_.Row(2), "Printing next.gb (1 pages in 0 sec)");
}

TEST_F(PrintJobTest, EmptyFileIsOnePage) {
  Job(dir_.Write("empty.gb", ""), "empty.gb");
  EXPECT_EQ(printer_.pages, std::vector<uint64_t>{1});
  EXPECT_EQ(console_.Row(1), "Printing empty.gb (1 pages in 0 sec)");
}

TEST_F(PrintJobTest, RangeStartsAfterTheLastPage) {
  settings_.PrintFrom = 9;
  settings_.ContinuousNumbering = true;  // shows how many pages were read
  Job(PagesFile("a.gb", 4), "a.gb");
  EXPECT_TRUE(printer_.pages.empty());
  EXPECT_EQ(settings_.FirstPageNumber, 5u);  // all four pages read
  EXPECT_EQ(console_.Row(1), "Printing a.gb (0 pages in 0 sec)");
}

TEST_F(PrintJobTest, FirstPageNumberAboveTheRangeReadsOnePage) {
  settings_.FirstPageNumber = 10;
  settings_.PrintTo = 5;
  settings_.ContinuousNumbering = true;
  Job(PagesFile("a.gb", 4), "a.gb");
  EXPECT_TRUE(printer_.pages.empty());
  EXPECT_EQ(settings_.FirstPageNumber, 11u);
}

TEST_F(PrintJobTest, RangeWithinTheFile) {
  settings_.FirstPageNumber = 5;
  settings_.PrintFrom = 6;
  settings_.PrintTo = 7;
  settings_.ContinuousNumbering = true;
  Job(PagesFile("a.gb", 9), "a.gb");
  EXPECT_EQ(printer_.pages, (std::vector<uint64_t>{6, 7}));
  EXPECT_EQ(settings_.FirstPageNumber, 8u);  // the fourth page is never read
  EXPECT_EQ(console_.Row(1), "Printing a.gb (2 pages in 0 sec)");
}

TEST_F(PrintJobTest, ContinuousNumberingOverTwoFiles) {
  settings_.ContinuousNumbering = true;
  Job(PagesFile("a.gb", 3), "a.gb");
  Job(PagesFile("b.gb", 2), "b.gb");
  EXPECT_EQ(printer_.pages, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(settings_.FirstPageNumber, 6u);
}

TEST_F(PrintJobTest, ContinuousNumberingStopsAtPrintTo) {
  settings_.ContinuousNumbering = true;
  settings_.PrintTo = 5;
  Job(PagesFile("a.gb", 8), "a.gb");
  EXPECT_EQ(printer_.pages, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(settings_.FirstPageNumber, 6u);
  Job(PagesFile("b.gb", 2), "b.gb");
  EXPECT_EQ(printer_.pages.size(), 5u);
  EXPECT_EQ(console_.Row(2), "Printing b.gb (0 pages in 0 sec)");
}

TEST_F(PrintJobTest, WithoutContinuousNumberingEveryJobStartsAgain) {
  settings_.FirstPageNumber = 3;
  Job(PagesFile("a.gb", 2), "a.gb");
  Job(PagesFile("b.gb", 2), "b.gb");
  EXPECT_EQ(printer_.pages, (std::vector<uint64_t>{3, 4, 3, 4}));
  EXPECT_EQ(settings_.FirstPageNumber, 3u);
}

TEST_F(PrintJobTest, NumbersPast65535AreShownWhole) {
  settings_.FirstPageNumber = 65534;
  Job(PagesFile("a.gb", 4), "a.gb");
  EXPECT_EQ(printer_.pages, (std::vector<uint64_t>{65534, 65535, 65536, 65537}));
}

TEST_F(PrintJobTest, PauseFlagStartsFromPauseInEveryJob) {
  settings_.PAUSE = true;
  printer_.turn_pause_off = true;  // as ESC at the pause prompt does
  Job(PagesFile("a.gb", 2), "a.gb");
  printer_.turn_pause_off = false;
  Job(PagesFile("b.gb", 1), "b.gb");
  EXPECT_EQ(printer_.pause_seen, (std::vector<bool>{false, false, true}));
}

TEST_F(PrintJobTest, HzModeIsOffAtTheStartOfEveryJob) {
  session_.read_state().HzMode = true;
  // In GB mode "AB" would be a Chinese character; in ASCII mode it is text.
  Job(dir_.Write("a.gb", "AB"), "a.gb");
  ASSERT_EQ(printer_.pages.size(), 1u);
  EXPECT_EQ(session_.page().LineLength(1), 2);
  EXPECT_EQ(session_.page().Line(1)[0], 'A');
}

TEST_F(PrintJobTest, ReportOverwritesThePageCountEnd) {
  // The printer side writes its status at the job status position; the
  // report starts 4 columns before it, over ") - ".
  class StatusPrinter : public PagePrinter {
   public:
    explicit StatusPrinter(ConsoleReport& r) : report(r) {}
    tv::Status PrintPage(const PrintedPage& page) override {
      EXPECT_EQ(report.DownloadStarted(page.number, 0), Reply::kGoOn);
      return {};
    }
    ConsoleReport& report;
  } status(report_);
  Job(PagesFile("a.gb", 1), "a.gb", {{9, 0, 0}, {9, 0, 7}}, &status);
  EXPECT_EQ(console_.Row(1), "Printing a.gb (1 pages in 7 sec)");
}

TEST_F(PrintJobTest, ReportOnAJobLineThatWraps) {
  // The page count ends at column 2 of the next row: the report starts on
  // the row above, where ") - " begins.
  const std::string name = std::string(56, 'N') + ".GB";
  const std::string path = dir_.Write(name, "x");
  Job(path, name + "x");  // 60 characters shown
  EXPECT_EQ(console_.Row(1) + console_.Row(2), "Printing " + name + "x (1 pages in 0 sec)");
}

TEST(PrintJob, PageCountText) {
  EXPECT_EQ(PageCountText(0), " (0 pages) - ");
  EXPECT_EQ(PageCountText(1), " (1 pages) - ");
  EXPECT_EQ(PageCountText(70000), " (70000 pages) - ");
  EXPECT_EQ(PageCountText(2, 1), ", 1 character not in the font (2 pages) - ");
  EXPECT_EQ(PageCountText(2, 3), ", 3 characters not in the font (2 pages) - ");
}

TEST_F(PrintJobTest, Utf8FilesAreFoundAndTheirMissingCharactersCounted) {
  // ENCODING=AUTO: a UTF-8 file is read as UTF-8 and the job line says so;
  // GB2312 and HZ files print as they always did. Hangul has no GB2312
  // code: two white squares, on pages in range only.
  settings_.PrintTo = 2;
  Job(dir_.Write("u.txt", "\xE4\xBD\xA0\xED\x95\x9C\f\xED\x95\x9C\f\xED\x95\x9C"), "u.txt");
  EXPECT_EQ(console_.Row(1),
            "Printing u.txt as UTF-8, 2 characters not in the font (2 pages in 0 sec)");
  Job(dir_.Write("g.gb", "\xC4\xE3~{<:~}"), "g.gb");
  EXPECT_EQ(console_.Row(2), "Printing g.gb (1 pages in 0 sec)");
  settings_.ENCODING = TextEncoding::kUtf8;  // chosen: not reported
  Job(dir_.Write("v.txt", "\xE4\xBD\xA0"), "v.txt");
  EXPECT_EQ(console_.Row(3), "Printing v.txt (1 pages in 0 sec)");
  EXPECT_EQ(session_.read_state().options.encoding, TextEncoding::kUtf8);
}

}  // namespace
}  // namespace tv::tolvane

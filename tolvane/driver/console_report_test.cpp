#include "tolvane/driver/console_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/platform/program_exit.h"
#include "tests/support/console_harness.h"
#include "tests/support/memory_port.h"
#include "tolvane/printer/printer_output.h"

namespace tv::tolvane {
namespace {

using testing::ConsoleHarness;

class ConsoleReportTest : public ::testing::Test {
 protected:
  ConsoleReportTest() {
    auto owned = std::make_unique<MemoryPort>();
    port = owned.get();
    printer = std::make_unique<PrinterOutput>(std::move(owned), report);
  }
  // A job line up to its status position, as the print job writes it.
  void StartJob(uint64_t pages) {
    report.BeginJob("MEMO.GB");
    EXPECT_EQ(report.PagesCounted(pages, 0), Reply::kGoOn);
  }

  PrintSettings settings;
  ConsoleHarness console{settings};
  platform::SetClock clock{{{9, 0, 0}}};
  ConsoleReport report{console.console, clock};
  MemoryPort* port;
  std::unique_ptr<PrinterOutput> printer;
};

// The status shows the page and the glyphs still to send, counting down
// with the spinner turning once per glyph; it carries over between pages.
TEST_F(ConsoleReportTest, DownloadStatusCountsDownWithTheSpinner) {
  StartJob(2);
  const std::string line = "Printing MEMO.GB (2 pages) - ";
  EXPECT_EQ(report.DownloadStarted(12, 5), Reply::kGoOn);
  EXPECT_EQ(console.Row(1), line + "pg#=12  |   5");
  for (int left = 4; left >= 0; --left) EXPECT_EQ(report.GlyphSent(left), Reply::kGoOn);
  // Five glyphs from |: \, -, /, |, \ -- the last one shows.
  EXPECT_EQ(console.Row(1), line + "pg#=12  \\   0");
  EXPECT_EQ(report.DownloadStarted(13, 0), Reply::kGoOn);  // nothing to send: the spinner stays
  EXPECT_EQ(console.Row(1), line + "pg#=13  \\   0");
  EXPECT_EQ(report.DownloadStarted(14, 1), Reply::kGoOn);
  EXPECT_EQ(report.GlyphSent(0), Reply::kGoOn);
  EXPECT_EQ(console.Row(1), line + "pg#=14  -   0");
  EXPECT_EQ(SpinnerText().Of(report.spinner(), 12345), "-12345");
}

// ESC at the printing-error prompt: "*Aborted*"; the printer side gives up
// and nothing more is sent; the driver then ends with exit code 0, and the
// device keeps exactly the bytes before the failed one.
TEST_F(ConsoleReportTest, EscAtThePrintingErrorEndsTheProgram) {
  port->FailAt(3);
  console.keys().Push(27);
  printer->SendToPrinter("abcdef");
  printer->Flush();
  EXPECT_EQ(printer->Sending().error(), kGivenUpText);
  printer->SendToPrinter("more");
  try {
    report.ActOnStop();
    FAIL() << "ESC must end the program";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  printer->DeliverPending();  // what main does on every way out
  EXPECT_EQ(port->received, "abc");
  bool aborted_shown = false;
  for (int r = 1; r <= 25; ++r) aborted_shown |= console.Row(r) == "*Aborted*";
  EXPECT_TRUE(aborted_shown);
}

TEST_F(ConsoleReportTest, AnyOtherKeyRetries) {
  port->FailAt(3);
  for (int key : {0, 59}) console.keys().Push(key);  // an extended key
  printer->SendToPrinter("abcdef");
  printer->Flush();
  EXPECT_EQ(port->received, "abcdef");
  EXPECT_EQ(console.keys().reads(), 2);
}

// A write interrupted while the device waits: with a pending Ctrl-Break
// the printer side stops there, keeping what it had not written for the
// delivery at the end, and the driver ends the program.
TEST_F(ConsoleReportTest, CtrlBreakInABlockedWriteStops) {
  console.io.ctrl_break().SetEnabled(true);
  port->InterruptAt(3);
  printer->SendToPrinter("abcdef");
  console.io.ctrl_break().Press();
  printer->Flush();
  EXPECT_EQ(printer->Sending().failure().kind, tv::ErrorKind::kCancelled);
  EXPECT_EQ(port->received, "abc");
  // Every later report answers with a stop until the driver acts on it.
  EXPECT_EQ(report.GlyphSent(1), Reply::kStop);
  try {
    report.ActOnStop();
    FAIL() << "a pending break must stop the program";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  printer->DeliverPending(/*at_once=*/true);  // what main does after a break
  EXPECT_EQ(port->received, "abcdef");
}

TEST_F(ConsoleReportTest, PausePromptAtTheStatusPosition) {
  StartJob(3);
  console.keys().Push(0);  // a cursor key: two codes, pauses go on
  console.keys().Push(80);
  EXPECT_EQ(report.PauseAfterPage(), PauseReply::kPauseAgain);
  EXPECT_EQ(console.Row(1), "Printing MEMO.GB (3 pages) - Press any key to continue...");
  console.keys().Push('q');
  EXPECT_EQ(report.PauseAfterPage(), PauseReply::kPauseAgain);
  console.keys().Push(27);  // ESC: no more pauses in this job
  EXPECT_EQ(report.PauseAfterPage(), PauseReply::kNoMorePauses);
  EXPECT_EQ(console.keys().reads(), 4);
}

}  // namespace
}  // namespace tv::tolvane

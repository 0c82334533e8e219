#include "tolvane/printer/printer_output.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/platform/program_exit.h"
#include "tests/support/test_files.h"
#include "tolvane/printer/printer_test_support.h"

namespace tolvane {
namespace {

using testing::ConsoleHarness;
using testing::PrinterHarness;

// A job-like stream: commands, a flush (page end), more bytes, another
// flush; the returned text is what the device must hold in the end.
std::string SendSample(PrinterOutput& out) {
  std::string all;
  auto send = [&](const std::string& s) {
    out.SendToPrinter(s);
    all += s;
  };
  send("\x1b*p100Y");
  out.SelectAsciiFont();
  all += "\x1b&f1y2X";
  send("Hello");
  out.SendLineEnd();
  all += "\r\n";
  out.SelectAsciiFont();           // already selected: nothing
  send(std::string(200000, 'x'));  // a large page
  send("\f");
  out.Flush();
  send("\x1b&l3X");
  out.SendByte(0x1A);
  all += '\x1a';
  send("\f");
  out.Flush();
  return all;
}

TEST(PrinterOutput, BuffersAndFlushesExactly) {
  ConsoleHarness console;
  PrinterHarness out(console.console);
  const std::string all = SendSample(*out.printer);
  EXPECT_EQ(out.port->received, all);
  EXPECT_EQ(out.printer->BytesTaken(), all.size());
  // One write per page, however many pieces it was sent in.
  EXPECT_EQ(out.port->writes, 2);
  EXPECT_TRUE(out.printer->AsciiSelected());
  out.printer->ClearAsciiSelected();
  out.printer->SelectAsciiFont();
  out.printer->Flush();
  EXPECT_EQ(out.port->received, all + "\x1b&f1y2X");
}

// A device that refuses the byte at position k: the prompt comes, a key
// retries from exactly that byte; the device ends up with every byte once.
TEST(PrinterOutput, FailureAtEveryByteIsRetriedFromThatByte) {
  std::string reference;
  {
    ConsoleHarness console;
    PrinterHarness out(console.console);
    reference = SendSample(*out.printer);
  }
  for (size_t k = 0; k < reference.size(); k += (k < 64 || k > reference.size() - 64) ? 1 : 997) {
    ConsoleHarness console;
    PrinterHarness out(console.console);
    out.port->FailAt(k);
    console.keys().Push(' ');
    SendSample(*out.printer);
    ASSERT_EQ(out.port->received, reference) << k;
    EXPECT_EQ(console.keys().reads(), 1) << k;
    EXPECT_EQ(out.port->retries, 1);
  }
}

TEST(PrinterOutput, ShortWritesAndRepeatedFailures) {
  ConsoleHarness console;
  PrinterHarness out(console.console);
  out.port->max_per_write = 1000;  // every block write falls short
  out.port->FailAt(5);
  out.port->FailAt(5);  // refused twice: two prompts
  // Keys: an extended key (0 and its scan code), then a letter, then keys
  // for the short writes.
  for (int key : {0, 59, int{'r'}}) console.keys().Push(key);
  for (int i = 0; i < 100; ++i) console.keys().Push(' ');
  out.printer->SendToPrinter(std::string(3000, 'a'));
  out.printer->Flush();
  EXPECT_EQ(out.port->received, std::string(3000, 'a'));
}

TEST(PrinterOutput, EscAtThePromptDropsTheBytesFromTheFailedOne) {
  ConsoleHarness console;
  PrinterHarness out(console.console);
  out.port->FailAt(3);
  console.keys().Push(27);
  out.printer->SendToPrinter("abcdef");
  try {
    out.printer->Flush();
    FAIL() << "ESC must end the program";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  out.printer->DeliverPending();  // what main does on every way out
  EXPECT_EQ(out.port->received, "abc");
  bool aborted_shown = false;
  for (int r = 1; r <= 25; ++r) aborted_shown |= console.Row(r) == "*Aborted*";
  EXPECT_TRUE(aborted_shown);
}

TEST(PrinterOutput, DeliverPendingWritesWhatWasSentWithoutPrompting) {
  ConsoleHarness console;
  PrinterHarness out(console.console);
  out.printer->SendToPrinter("page so far");
  EXPECT_EQ(out.port->received, "");
  out.printer->DeliverPending();
  EXPECT_EQ(out.port->received, "page so far");
  // A device that is gone at the end: no prompt, no hang.
  out.port->refuse_all = true;
  out.printer->SendToPrinter("lost");
  out.printer->DeliverPending();
  EXPECT_EQ(console.keys().reads(), 0);
}

TEST(PrinterOutput, CloseWritesOutWithRetry) {
  ConsoleHarness console;
  PrinterHarness out(console.console);
  out.printer->SendToPrinter("\x1b&l2X");
  out.port->FailAt(1);
  console.keys().Push('x');
  EXPECT_TRUE(out.printer->Close());
  EXPECT_EQ(out.port->received, "\x1b&l2X");
  EXPECT_TRUE(out.port->closed);
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// A write interrupted by a signal while the device waits: without a pending
// Ctrl-Break the rest goes out unchanged; with one, the program stops.
TEST(PrinterOutputInterruptTest, InterruptedWriteResumesOrStopsOnBreak) {
  {
    testing::ConsoleHarness console;
    testing::PrinterHarness harness(console.console);
    harness.port->InterruptAt(3);
    harness.printer->SendToPrinter("abcdef");
    harness.printer->Flush();
    EXPECT_EQ(harness.port->received, "abcdef");
  }
  {
    testing::ConsoleHarness console;
    testing::PrinterHarness harness(console.console);
    console.io.ctrl_break().SetEnabled(true);
    harness.port->InterruptAt(3);
    harness.printer->SendToPrinter("abcdef");
    console.io.ctrl_break().Press();
    try {
      harness.printer->Flush();
      FAIL() << "a pending break must stop the program";
    } catch (const platform::ProgramExit& e) {
      EXPECT_EQ(e.code, 255);
    }
    EXPECT_EQ(harness.port->received, "abc");
  }
}

}  // namespace
}  // namespace tolvane

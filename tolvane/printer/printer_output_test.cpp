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

#include "tests/support/test_files.h"
#include "tolvane/printer/printer_test_support.h"

namespace tv::tolvane {
namespace {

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
  PrinterHarness out;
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

// A device that refuses the byte at position k: the operator is asked, a
// retry writes again from exactly that byte; the device ends up with every
// byte once.
TEST(PrinterOutput, FailureAtEveryByteIsRetriedFromThatByte) {
  std::string reference;
  {
    PrinterHarness out;
    reference = SendSample(*out.printer);
  }
  for (size_t k = 0; k < reference.size(); k += (k < 64 || k > reference.size() - 64) ? 1 : 997) {
    PrinterHarness out;
    out.port->FailAt(k);
    SendSample(*out.printer);
    ASSERT_EQ(out.port->received, reference) << k;
    EXPECT_EQ(out.op.printing_errors, 1) << k;
    EXPECT_EQ(out.port->retries, 1);
  }
}

TEST(PrinterOutput, ShortWritesAndRepeatedFailures) {
  PrinterHarness out;
  out.port->max_per_write = 1000;  // every block write falls short
  out.port->FailAt(5);
  out.port->FailAt(5);  // refused twice: asked twice
  out.printer->SendToPrinter(std::string(3000, 'a'));
  out.printer->Flush();
  EXPECT_EQ(out.port->received, std::string(3000, 'a'));
  EXPECT_GE(out.op.printing_errors, 2);
}

// The operator gives up: the bytes from the failed one on are dropped, and
// nothing sent later reaches the device, not even at the end.
TEST(PrinterOutput, GivingUpDropsTheBytesFromTheFailedOne) {
  PrinterHarness out;
  out.port->FailAt(3);
  out.op.retry_answers = {false};
  out.printer->SendToPrinter("abcdef");
  out.printer->Flush();
  EXPECT_TRUE(out.printer->GivenUp());
  out.printer->SendToPrinter("more");
  out.printer->SendByte('x');
  out.printer->Flush();
  EXPECT_TRUE(out.printer->Close());
  out.printer->DeliverPending();
  EXPECT_EQ(out.port->received, "abc");
  EXPECT_EQ(out.op.printing_errors, 1);
}

TEST(PrinterOutput, DeliverPendingWritesWhatWasSentWithoutAsking) {
  PrinterHarness out;
  out.printer->SendToPrinter("page so far");
  EXPECT_EQ(out.port->received, "");
  out.printer->DeliverPending();
  EXPECT_EQ(out.port->received, "page so far");
  // A device that is gone at the end: nobody is asked, no hang.
  out.port->refuse_all = true;
  out.printer->SendToPrinter("lost");
  out.printer->DeliverPending();
  EXPECT_EQ(out.op.printing_errors, 0);
}

TEST(PrinterOutput, CloseWritesOutWithRetry) {
  PrinterHarness out;
  out.printer->SendToPrinter("\x1b&l2X");
  out.port->FailAt(1);
  EXPECT_TRUE(out.printer->Close());
  EXPECT_EQ(out.port->received, "\x1b&l2X");
  EXPECT_TRUE(out.port->closed);
  EXPECT_EQ(out.op.printing_errors, 1);
}

// A write interrupted by a signal while the device waits: the operator is
// told (it acts on a pending Ctrl-Break) and the rest goes out unchanged.
TEST(PrinterOutput, InterruptedWriteTellsTheOperatorAndResumes) {
  PrinterHarness out;
  out.port->InterruptAt(3);
  out.printer->SendToPrinter("abcdef");
  out.printer->Flush();
  EXPECT_EQ(out.port->received, "abcdef");
  EXPECT_EQ(out.op.interruptions, 1);
}

}  // namespace
}  // namespace tv::tolvane

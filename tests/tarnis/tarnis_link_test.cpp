// The built tarnis at a pseudo-terminal against network printers in the
// test: the screen is shown before the port blocks, Ctrl-C stops at once
// (also at the start prompt, before anything is sent).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "tests/support/printer_stand_ins.h"
#include "tests/support/program_run.h"
#include "tests/support/test_files.h"

namespace {

using tv::test::ConnectionPlan;
using tv::test::NetworkPrinter;

constexpr const char kPrompt[] = "Press ESC to exit, or any key to start...";

tv::test::RunOptions AtTerminal(const tv::test::ScratchDir& dir) {
  tv::test::RunOptions options;
  options.dir = dir.path();
  options.terminal = true;
  options.stdin_pipe = false;
  return options;
}

// A FIFO is no printing device: refused at once with the usage (before,
// the open waited 30 seconds for a reader, then "Can't initialize").
TEST(TarnisLink, AFifoIsRefusedAtOnce) {
  tv::test::ScratchDir dir;
  const std::string fifo = dir.path() + "/printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  tv::test::ProgramRun run(TARNIS_BIN, {fifo}, AtTerminal(dir));
  EXPECT_EQ(run.Wait(std::chrono::seconds(5)), 0);
  EXPECT_NE(run.out.find(fifo + " not printing device"), std::string::npos) << run.out;
}

TEST(TarnisLink, CtrlCAtTheStartPromptSendsNothing) {
  tv::test::ScratchDir dir;
  NetworkPrinter printer(std::vector<ConnectionPlan>{{ConnectionPlan::kReadAll, 0}});
  tv::test::ProgramRun run(TARNIS_BIN, {printer.Name()}, AtTerminal(dir));
  ASSERT_TRUE(run.WaitForOutput(kPrompt)) << run.out;
  EXPECT_NE(run.out.find("Port used: " + printer.Name()), std::string::npos) << run.out;
  // Typed before the key wait begins, Ctrl-C would be the terminal's
  // signal, which the program ignores here.
  ASSERT_TRUE(run.WaitForKeyMode());
  run.Type("\x03");
  EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 255);
  EXPECT_NE(run.out.find("^C"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(printer.TotalReceived(), 0u);
}

// A printer that stops taking bytes: the write blocks, and one Ctrl-C
// ends the program within moments.
TEST(TarnisLink, OneCtrlCStopsAWriteThatBlocks) {
  tv::test::ScratchDir dir;
  NetworkPrinter printer(std::vector<ConnectionPlan>{{ConnectionPlan::kStopReading, 50000}});
  tv::test::ProgramRun run(TARNIS_BIN, {printer.Name()}, AtTerminal(dir));
  ASSERT_TRUE(run.WaitForOutput(kPrompt)) << run.out;
  run.Type(" ");
  // Wait until the printer has stopped reading and the kernel's buffers
  // are full: the writes block.
  for (int i = 0; i < 100 && printer.TotalReceived() < 50000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(printer.TotalReceived(), 50000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ASSERT_TRUE(run.Poll()) << "ended early: " << run.out;
  // One press: the program ends (a write that blocked again would never
  // end, and Wait would kill it).
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 255) << run.out;
  EXPECT_EQ(run.out.find("Printer error detected."), std::string::npos) << run.out;
}

}  // namespace

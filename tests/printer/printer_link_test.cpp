// The built tolvane at a pseudo-terminal against printer stand-ins: a FIFO
// whose reader stops, a FIFO nobody reads, and network printers that drop
// the connection at many byte offsets. The operator's keys and Ctrl-C come
// from the test.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/printer_stand_ins.h"
#include "tests/support/program_run.h"
#include "tests/support/render.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/terminal_model.h"
#include "tests/support/test_files.h"
#include "tools/pcl2png/pcl_decoder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tv::test::ConnectionPlan;
using tv::test::NetworkPrinter;
using tv::test::ReadFile;
using tv::test::WriteFile;

constexpr const char kPrompt[] = "Printing error.  Press any key to retry, or ESC to abort...";

// Four pages of 4 lines; with one soft font, every page downloads glyphs
// and evicts those of the pages before.
std::string FourPageJob() {
  std::string job;
  for (int page = 0; page < 4; ++page) {
    for (int line = 0; line < 4; ++line) {
      job += 'p';
      job += std::to_string(page + 1);
      job += ' ';
      for (int i = 0; i < 12; ++i) {
        const int n = page * 48 + line * 12 + i;
        job += static_cast<char>(0xB0 + n / 94);
        job += static_cast<char>(0xA1 + n % 94);
      }
      job += "\r\n";
    }
  }
  return job;
}

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "CCLIB.24", tv::test::SyntheticFontFile(24, false));
    WriteFile(dir_ / "JOB.GB", FourPageJob());
  }
  void Config(const std::string& output, int stall_seconds = 5, const std::string& more = "") {
    WriteFile(dir_ / "TOLVANE.CFG", "OUTPUT=" + output + "\nHPSOFT=1\nPAGESIZE=4\nSTALLTIME=" +
                                        std::to_string(stall_seconds) + "\n" + more);
  }
  tv::test::RunOptions AtTerminal() const {
    tv::test::RunOptions options;
    options.dir = dir_.string();
    options.terminal = true;
    options.stdin_pipe = false;
    options.merge_stderr = true;
    return options;
  }
  // Goes on at each printing-error prompt (the operator retries a lost
  // connection), twice at most, until the run ends; its exit code, or -1 at
  // a third prompt.
  static int WaitGoingOnAtPrompts(tv::test::ProgramRun& run) {
    size_t prompts = 0;
    while (run.WaitForOutput(kPrompt, std::chrono::seconds(20))) {
      if (++prompts == 3) {
        ADD_FAILURE() << "a third prompt";
        return -1;
      }
      run.out.erase(run.out.find(kPrompt), std::string(kPrompt).size());
      run.Type(" ");
    }
    return run.Wait();
  }
  // The bytes of a run to a file: what every printer must get in the end.
  std::string CleanRun(const std::string& more = "") {
    Config("clean.prn", 5, more);
    tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, AtTerminal());
    EXPECT_EQ(run.Wait(), 0) << run.out;
    return ReadFile(dir_ / "clean.prn");
  }

  tv::test::ScratchDir scratch_{"tv_link"};
  fs::path dir_{scratch_.path()};
};

std::vector<tv::pcl2png::DecodedPage> Decode(const std::string& stream,
                                             std::vector<std::string>* errors = nullptr) {
  tv::pcl2png::PclDecoder decoder(
      [](const tv::pcl2png::Glyph48& g) { return tv::test::IdentifySyntheticGlyph(g, 24, 0); });
  decoder.Decode(stream);
  if (errors) *errors = decoder.errors();
  return decoder.pages();
}

// A printer that stops taking bytes: the screen shows the banner while the
// write waits, the stall becomes the printing-error prompt, and a key goes
// on from the exact byte once the printer reads again.
TEST_F(LinkTest, StalledPrinterBringsThePromptAndLosesNothing) {
  const std::string clean = CleanRun();
  const std::string fifo = (dir_ / "printer").string();
  tv::test::StallingFifo printer(fifo, 3000);
  Config(fifo, 1);
  tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, AtTerminal());
  ASSERT_TRUE(run.WaitForOutput("Tolvane v2.6", std::chrono::seconds(5))) << "screen not shown";
  const auto start = Clock::now();
  ASSERT_TRUE(run.WaitForOutput(kPrompt, std::chrono::seconds(10))) << run.out;
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
  printer.Resume();
  run.Type(" ");
  EXPECT_EQ(run.Wait(), 0) << run.out;
  // The program's last bytes may still be in the pipe.
  EXPECT_TRUE(printer.WaitForEnd());
  EXPECT_TRUE(printer.Received() == clean) << printer.Received().size() << " of " << clean.size();
}

// Ctrl-C at the printing-error prompt, on a terminal that shows the screen:
// "^C" in the console window, the status line back on the last row, and the
// banner where it was (before, a scroll region of the one status row, which
// terminals refuse, scrolled the whole screen: the banner's first line went
// and the prompt stayed on row 24, with no "^C").
TEST_F(LinkTest, CtrlCAtThePromptLeavesTheScreenInPlace) {
  const std::string fifo = (dir_ / "printer").string();
  tv::test::StallingFifo printer(fifo, 3000);
  Config(fifo, 1);
  tv::test::RunOptions options = AtTerminal();
  options.output_terminal = true;
  options.env = {"TERM=xterm"};
  tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, options);
  ASSERT_TRUE(run.WaitForScreen(kPrompt, std::chrono::seconds(20))) << run.screen;
  ASSERT_TRUE(run.WaitForKeyMode());
  run.Type("\x03");
  EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 255);
  tv::test::TerminalModel screen;
  screen.Feed(run.screen);
  // The rows as they were laid out (the line end after the last row at
  // the end moves them all up by one, as any program's end does).
  const int job = screen.Find("Printing JOB.GB");
  ASSERT_NE(job, 0) << screen.Dump();
  EXPECT_EQ(screen.Find("Print Chinese GB/HZ/BIG5"), job - 2) << screen.Dump();
  EXPECT_NE(screen.Row(job).find("^C"), std::string::npos) << screen.Dump();
  EXPECT_EQ(screen.Find(kPrompt), 0) << screen.Dump();
  EXPECT_EQ(screen.Row(job + 21), "To stop printing, press CTRL-BREAK...") << screen.Dump();
}

// A printer that keeps taking bytes, slowly (256 bytes every 100 ms, through
// a FIFO of one page, which frees room for a write only once the whole
// page was read: 1.6 s): STALLTIME counts that progress, so a stall time
// of one second brings no printing error, and everything arrives.
TEST_F(LinkTest, APrinterThatKeepsTakingBytesSlowlyIsNoStall) {
  // The first page alone: about 15 KB.
  const std::string job = FourPageJob();
  WriteFile(dir_ / "JOB.GB", job.substr(0, job.size() / 4));
  const std::string clean = CleanRun();
  const std::string fifo = (dir_ / "slow").string();
  tv::test::SlowFifo printer(fifo, 256, std::chrono::milliseconds(100));
  Config(fifo, 1);
  tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, AtTerminal());
  // Nobody answers a prompt: it would wait until Wait gives up.
  EXPECT_EQ(run.Wait(std::chrono::seconds(30)), 0) << run.out;
  EXPECT_EQ(run.out.find(kPrompt), std::string::npos) << run.out;
  EXPECT_TRUE(printer.WaitForEnd(std::chrono::seconds(10)));
  EXPECT_TRUE(printer.Received() == clean) << printer.Received().size() << " of " << clean.size();
}

// One Ctrl-C ends a write that blocks after some bytes went, and the end
// of the program does not block again on the printer.
TEST_F(LinkTest, OneCtrlCStopsABlockedWrite) {
  const std::string fifo = (dir_ / "printer").string();
  tv::test::StallingFifo printer(fifo, 3000);
  Config(fifo, 0);  // wait for ever
  tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, AtTerminal());
  for (int i = 0; i < 100 && printer.Received().size() < 3000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(printer.Received().size(), 3000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // One press: the program ends (a wait that blocked again would never
  // end, and Wait would kill it).
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 255) << run.out;
  EXPECT_NE(run.out.find("^C"), std::string::npos) << run.out;
}

// An output that nobody opens for reading: after the stall time a message
// that says why, then the start-up's fatal error.
TEST_F(LinkTest, OutputThatNobodyReadsFailsTheStartUp) {
  const std::string fifo = (dir_ / "nobody").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Config(fifo, 1);
  tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, AtTerminal());
  EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 1);
  EXPECT_NE(run.out.find("nobody reads it"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Error: can't initialize"), std::string::npos) << run.out;
}

// An output that nobody opens for reading, with STALLTIME=0 (wait for
// ever): the screen says that the start-up waits, and Ctrl-C ends it
// (before, only the banner showed and Ctrl-C was ignored).
TEST_F(LinkTest, AnOpenThatWaitsSaysSoAndCtrlCEndsIt) {
  const std::string fifo = (dir_ / "nobody").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Config(fifo, 0);
  tv::test::RunOptions options = AtTerminal();
  options.output_terminal = true;
  options.env = {"TERM=xterm"};
  tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, options);
  ASSERT_TRUE(run.WaitForScreen("to take the output; Ctrl-C stops", std::chrono::seconds(10)))
      << run.screen;
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 255);
  EXPECT_NE(run.screen.find("^C"), std::string::npos) << run.screen;
}

// A network printer that drops the connection at byte k (within the
// set-up, a glyph download, text, a form feed, on every page), or closes it
// with bytes unread. A printer that drops its connection throws away what
// it had not printed, though its kernel acknowledged it, so the retry
// connects to a new printer that gets the set-up and the whole document
// again from its first page; a reset after the last page went (instead of
// the printer's close that ends the job) sends the document again too.
// Every run ends with every page printed at least once, the last
// connection a complete job. Before, the pages before the one in progress were sent
// only to the printer that was gone, and such runs ended as a success.
TEST_F(LinkTest, ALostConnectionPrintsTheDocumentAgainFromItsFirstPage) {
  const std::string clean = CleanRun();
  std::vector<std::string> errors;
  const std::vector<tv::pcl2png::DecodedPage> pages = Decode(clean, &errors);
  ASSERT_TRUE(errors.empty());
  ASSERT_EQ(pages.size(), 4u);

  std::vector<size_t> offsets = {40, 120, 1500};  // the set-up, the first glyphs
  for (size_t k = 200; k < clean.size(); k += clean.size() / 7) offsets.push_back(k);
  // Just before each page's form feed (after the carriage return that ends
  // its page-number line).
  for (size_t at = clean.find("\r\f"); at != std::string::npos; at = clean.find("\r\f", at + 1)) {
    offsets.push_back(at + 1);
  }
  int printed_again = 0;
  for (const ConnectionPlan::Kind kind :
       {ConnectionPlan::kDropAfter, ConnectionPlan::kCloseUnread}) {
    for (const bool small_window : {true, false}) {
      for (const size_t k : offsets) {
        SCOPED_TRACE(
            (kind == ConnectionPlan::kDropAfter ? "dropped after byte " : "closed after byte ") +
            std::to_string(k) + (small_window ? ", small window" : ""));
        NetworkPrinter printer({{kind, k}, {ConnectionPlan::kReadAll, 0}}, /*accept=*/true,
                               small_window);
        Config(printer.Name());
        tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, AtTerminal());
        ASSERT_EQ(WaitGoingOnAtPrompts(run), 0) << run.out;
        const std::vector<std::string> received = printer.Received();
        ASSERT_FALSE(received.empty());
        if (received.size() == 1) {
          // The printer read the whole job and ended it.
          EXPECT_TRUE(received[0] == clean) << received[0].size() << " of " << clean.size();
          continue;
        }
        ++printed_again;
        // "connection lost; printing again from page 1", or at the end
        // "connection lost at the end; printing JOB.GB again from page 1".
        EXPECT_NE(run.out.find("again from page 1"), std::string::npos) << run.out;
        // The new printer got the set-up first and then every page.
        EXPECT_EQ(received.back().substr(0, 2),
                  "\x1b"
                  "E");
        const std::vector<tv::pcl2png::DecodedPage> last = Decode(received.back(), &errors);
        EXPECT_TRUE(errors.empty()) << errors.front();
        ASSERT_EQ(last.size(), pages.size());
        for (size_t p = 0; p < last.size(); ++p) EXPECT_EQ(last[p].lines, pages[p].lines) << p;
      }
    }
  }
  // Most drops come while the job is still being sent.
  EXPECT_GT(printed_again, static_cast<int>(offsets.size()));
}

// PJL=ON wraps the job in a PJL job around the very bytes of the job
// without it (the page status turned on), and a printer prints it as it
// prints the bare job. A job of 300-dpi soft fonts leaves the printer's
// resolution alone at either RESOLUTION. To a file there is no printer to
// report, so it only wraps.
TEST_F(LinkTest, PjlWrapsTheJobAndPrintsTheSame) {
  const std::string clean = CleanRun();
  const std::string start =
      "\x1b%-12345X@PJL\r\n@PJL USTATUS JOB=ON\r\n@PJL USTATUS PAGE=ON\r\n"
      "@PJL JOB NAME=\"tolvane\"\r\n@PJL ENTER LANGUAGE=PCL\r\n";
  const std::string end = "\x1b%-12345X@PJL EOJ NAME=\"tolvane\"\r\n\x1b%-12345X";
  for (const char* resolution : {"600", "300"}) {
    SCOPED_TRACE(resolution);
    const std::string wrapped = CleanRun("PJL=ON\nRESOLUTION=" + std::string(resolution) + "\n");
    EXPECT_EQ(wrapped, start + clean + end);
  }
  if (!tv::test::RenderCheckCanRun()) return;
  WriteFile(dir_ / "bare.prn", clean);
  const std::vector<std::string> bare =
      tv::test::RenderPages((dir_ / "bare.prn").string(), (dir_ / "bare").string());
  const std::vector<std::string> pjl =
      tv::test::RenderPages((dir_ / "clean.prn").string(), (dir_ / "pjl").string());
  ASSERT_EQ(bare.size(), 4u);
  EXPECT_TRUE(pjl == bare) << pjl.size() << " pages";
}

// A 96-dot font file printed at 600 dpi sets the printer to 600 dpi for
// the PJL job, before it enters PCL; at RESOLUTION=300 the same file prints
// halved in 300-dpi soft fonts and the printer's resolution is left alone.
TEST_F(LinkTest, PjlSetsThePrinterTo600DpiOnlyForA600DpiJob) {
  // The white square and 一, blank 96-dot records.
  const std::string font = tv::test::FineUnicodeFontFile(
      {0x25A1, 0x4E00}, [](char32_t) { return std::vector<uint8_t>(1152, 0); });
  WriteFile(dir_ / "FONTU.96", font);
  WriteFile(dir_ / "ONE.TXT", "\xe4\xb8\x80\r\n");
  const std::string set = "@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=PCL\r\n";
  for (const char* resolution : {"600", "300"}) {
    SCOPED_TRACE(resolution);
    Config("fine.prn", 5,
           "PJL=ON\nGLIMRA=FONTU.96\nENCODING=UTF8\nRESOLUTION=" + std::string(resolution) + "\n");
    tv::test::ProgramRun run(TOLVANE_BIN, {"ONE.TXT"}, AtTerminal());
    ASSERT_EQ(run.Wait(), 0) << run.out;
    const std::string job = ReadFile(dir_ / "fine.prn");
    EXPECT_EQ(job.find(set) != std::string::npos, std::string(resolution) == "600");
  }
}

// With PJL=ON, a printer that buffers, prints slowly, reports each page as
// it prints it and drops the connection (or closes it with bytes unread)
// at many offsets: each run ends with every page printed at least once and
// the job's end reported, and the pages the printer had reported printed
// are never sent to it again.
TEST_F(LinkTest, WithPjlAPrinterThatDropsGetsOnlyThePagesItHadNotPrinted) {
  const std::string clean = CleanRun();
  const std::vector<tv::pcl2png::DecodedPage> pages = Decode(clean);
  ASSERT_EQ(pages.size(), 4u);
  auto which = [&pages](const tv::pcl2png::DecodedPage& page) {
    for (size_t p = 0; p < pages.size(); ++p) {
      if (pages[p].lines == page.lines) return static_cast<int>(p);
    }
    return -1;
  };
  tv::test::PjlPrinting pjl;
  pjl.pages_in = [](const std::string& pcl) { return Decode(pcl).size(); };
  pjl.bytes_per_second = clean.size() * 2;  // half a second for the job
  pjl.page_time = std::chrono::milliseconds(60);

  std::vector<size_t> offsets = {40, 1500};
  for (size_t k = 200; k < clean.size(); k += clean.size() / 9) offsets.push_back(k);
  int resumed = 0;
  for (const ConnectionPlan::Kind kind :
       {ConnectionPlan::kDropAfter, ConnectionPlan::kCloseUnread}) {
    for (const size_t k : offsets) {
      SCOPED_TRACE(
          (kind == ConnectionPlan::kDropAfter ? "dropped after byte " : "closed after byte ") +
          std::to_string(k));
      NetworkPrinter printer({{kind, k}, {ConnectionPlan::kReadAll, 0}}, /*accept=*/true,
                             /*small_window=*/true, pjl);
      Config(printer.Name(), 5, "PJL=ON\n");
      tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, AtTerminal());
      ASSERT_EQ(WaitGoingOnAtPrompts(run), 0) << run.out;
      const std::vector<NetworkPrinter::Connection> connections = printer.Connections();
      ASSERT_FALSE(connections.empty());
      EXPECT_TRUE(connections.back().job_end_reported);
      std::vector<int> printed(pages.size(), 0);
      for (const NetworkPrinter::Connection& c : connections) {
        const std::vector<tv::pcl2png::DecodedPage> sent = Decode(c.pcl);
        for (const tv::pcl2png::DecodedPage& page : sent) {
          const int p = which(page);
          ASSERT_GE(p, 0);
          EXPECT_EQ(printed[p], 0) << "page " << p + 1 << " sent again after it printed";
        }
        for (size_t j = 0; j < c.pages_printed && j < sent.size(); ++j) ++printed[which(sent[j])];
      }
      for (size_t p = 0; p < pages.size(); ++p) EXPECT_GE(printed[p], 1) << "page " << p + 1;
      if (connections.size() > 1 && connections[0].pages_printed > 0) ++resumed;
    }
  }
  // Some drops come after pages printed.
  EXPECT_GT(resumed, 2);
}

// With PJL=ON a printer that never reports the job's end does not make it
// a success: after the stall time the printing-error prompt, which a run
// with nobody at a terminal (a cron job) cannot answer: exit 1.
TEST_F(LinkTest, WithPjlAJobEndNeverReportedIsAPrintingError) {
  tv::test::PjlPrinting pjl;
  pjl.pages_in = [](const std::string& pcl) { return Decode(pcl).size(); };
  pjl.bytes_per_second = 1 << 20;
  pjl.page_time = std::chrono::milliseconds(5);
  pjl.reports_job_end = false;
  NetworkPrinter printer({{ConnectionPlan::kReadAll, 0}}, true, false, pjl);
  Config(printer.Name(), 1, "PJL=ON\n");
  tv::test::RunOptions options;
  options.dir = dir_.string();
  options.stdin_pipe = false;
  options.merge_stderr = true;
  tv::test::ProgramRun run(TOLVANE_BIN, {"JOB"}, options);
  EXPECT_EQ(run.Wait(std::chrono::seconds(20)), 1) << run.out;
  EXPECT_NE(run.out.find(kPrompt), std::string::npos) << run.out;
  // Every page went and printed; only the job's end is missing.
  ASSERT_EQ(printer.Connections().size(), 1u);
  EXPECT_EQ(printer.Connections()[0].pages_printed, 4u);
}

}  // namespace

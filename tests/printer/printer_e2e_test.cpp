// End-to-end tests of the printing: the built program prints a small job
// to a file, to a printer that refuses a byte, and to a network printer.
//
// The refusing printer is the output file under a file size limit of k
// bytes: the write of byte k fails, the program shows the printing-error
// prompt, and the test (the operator, at a pseudo-terminal that is the
// program's controlling terminal) lifts the limit and presses a key.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/synthetic_font.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using tv::test::ReadFile;
using tv::test::WriteFile;
using Clock = std::chrono::steady_clock;

// A scratch directory with a synthetic font and a small job.
class Scratch {
 public:
  Scratch() : dir_(scratch_.path()) {
    WriteFile(dir_ / "CCLIB.24", tv::test::SyntheticFontFile(24, false));
    // Two pages: ASCII, Chinese from two soft fonts' worth of codes, HZ.
    WriteFile(dir_ / "JOB.GB", "Hi \xB0\xA1\xB0\xA2 ok\r\n~{0#~}\f\xB0\xA1z\r\n");
  }
  void Config(const std::string& text) { WriteFile(dir_ / "TOLVANE.CFG", text); }
  const fs::path& dir() const { return dir_; }

 private:
  tv::test::ScratchDir scratch_{"tv_printer_e2e"};
  fs::path dir_;
};

struct RunResult {
  int exit_code = -1;
  std::string console;  // what the program wrote on its standard output
  int prompts = 0;
};

// Runs tolvane in the scratch directory with the arguments. With
// `fsize_limit` set, the output file may grow only to that many bytes until
// the printing-error prompt appears; then the limit is lifted and `key` is
// pressed at the program's terminal.
// With `stdout_file` given, the standard output goes to that file and only
// the standard error to the console pipe.
RunResult RunTolvane(const Scratch& s, const std::vector<std::string>& args, long fsize_limit = -1,
                     char key = ' ', const fs::path& stdout_file = {}) {
  // The console goes into a pipe: the file size limit is for the printer.
  tv::test::RunOptions options;
  options.dir = s.dir().string();
  options.terminal = true;
  options.stdin_pipe = false;
  options.stdout_file = stdout_file.string();
  options.merge_stderr = stdout_file.empty();
  options.file_size_limit = fsize_limit;
  tv::test::ProgramRun run(TOLVANE_BIN, args, options);
  RunResult result;
  if (fsize_limit >= 0 &&
      run.WaitForOutput("Printing error.  Press any key to retry, or ESC to abort...")) {
    rlimit lim{RLIM_INFINITY, RLIM_INFINITY};
    EXPECT_EQ(prlimit(run.pid(), RLIMIT_FSIZE, &lim, nullptr), 0);
    run.Type(std::string(1, key));
    ++result.prompts;
  }
  result.exit_code = run.Wait(std::chrono::seconds(20));
  result.console = run.out + run.err;
  return result;
}

// The printout decoded: no errors, and every Chinese character shows its
// own glyph.
void ExpectSoundPrintout(const std::string& pcl, size_t pages) {
  tv::pcl2png::PclDecoder decoder(
      [](const tv::pcl2png::Glyph48& g) { return tv::test::IdentifySyntheticGlyph(g, 24, 0); });
  decoder.Decode(pcl);
  EXPECT_EQ(decoder.errors(), std::vector<std::string>{});
  ASSERT_EQ(decoder.pages().size(), pages);
  for (const auto& page : decoder.pages()) {
    for (const auto& c : page.chinese) EXPECT_TRUE(c.shown.has_value());
  }
  EXPECT_EQ(decoder.pages()[0].lines[0], "Hi \xB0\xA1\xB0\xA2 ok");
  EXPECT_EQ(decoder.pages()[0].lines[1], "\xB0\xA3");
}

constexpr const char kConfig[] = "OUTPUT=out.prn\nHPSOFT=1\nPAGESIZE=4\n";

TEST(PrinterEndToEnd, PrinterFailingAtEveryByte) {
  Scratch s;
  s.Config(kConfig);
  const RunResult clean = RunTolvane(s, {"JOB"});
  ASSERT_EQ(clean.exit_code, 0) << clean.console;
  const std::string reference = ReadFile(s.dir() / "out.prn");
  ExpectSoundPrintout(reference, 2);
  // The set-up: 37 + 28 + 9 bytes and one soft font of 11 + 26.
  const size_t setup = 37 + 28 + 9 + 11 + 26;
  ASSERT_GT(reference.size(), setup + 600);

  for (size_t k = 0; k < reference.size(); ++k) {
    const RunResult r = RunTolvane(s, {"JOB"}, static_cast<long>(k));
    const std::string got = ReadFile(s.dir() / "out.prn");
    if (k < setup) {
      // The set-up is not retried: the program ends at once.
      ASSERT_EQ(r.exit_code, 1) << k;
      EXPECT_NE(r.console.find("Error: can't initialize OUT.PRN"), std::string::npos) << k;
      ASSERT_EQ(got, reference.substr(0, k)) << k;
      EXPECT_EQ(r.prompts, 0);
    } else {
      ASSERT_EQ(r.exit_code, 0) << k << "\n" << r.console;
      ASSERT_EQ(r.prompts, 1) << k;
      ASSERT_EQ(got, reference) << "failing at byte " << k;
    }
  }
}

TEST(PrinterEndToEnd, EscAtThePromptAborts) {
  Scratch s;
  s.Config(kConfig);
  ASSERT_EQ(RunTolvane(s, {"JOB"}).exit_code, 0);
  const std::string reference = ReadFile(s.dir() / "out.prn");
  const size_t k = reference.size() - 100;
  const RunResult r = RunTolvane(s, {"JOB"}, static_cast<long>(k), '\x1b');
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.prompts, 1);
  EXPECT_NE(r.console.find("*Aborted*"), std::string::npos) << r.console;
  // The printer holds exactly the bytes before the one that failed.
  EXPECT_EQ(ReadFile(s.dir() / "out.prn"), reference.substr(0, k));
}

// A network printer: a listener here receives the same bytes as the file.
TEST(PrinterEndToEnd, SocketOutputEqualsFileOutput) {
  Scratch s;
  s.Config(kConfig);
  ASSERT_EQ(RunTolvane(s, {"JOB", "/c2", "JOB"}).exit_code, 0);
  const std::string reference = ReadFile(s.dir() / "out.prn");

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);

  std::string received;
  int connections = 0;
  std::thread server([&] {
    const int conn = accept(listener, nullptr, nullptr);
    if (conn < 0) return;
    ++connections;
    char buf[4096];
    for (;;) {
      const ssize_t n = read(conn, buf, sizeof buf);
      if (n <= 0) break;
      received.append(buf, static_cast<size_t>(n));
    }
    close(conn);
  });
  s.Config("output=socket://127.0.0.1:" + std::to_string(port) + "\nHPSOFT=1\nPAGESIZE=4\n");
  const RunResult r = RunTolvane(s, {"JOB", "/c2", "JOB"});
  server.join();
  close(listener);
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_EQ(connections, 1);
  EXPECT_EQ(received, reference);

  // Nobody listening: the printer cannot be initialised.
  const RunResult refused = RunTolvane(s, {"JOB"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(
      refused.console.find("Error: can't initialize SOCKET://127.0.0.1:" + std::to_string(port)),
      std::string::npos)
      << refused.console;
}

// "-": the printer bytes on the standard output, the console on the
// standard error.
TEST(PrinterEndToEnd, StandardOutputEqualsFileOutput) {
  Scratch s;
  s.Config(kConfig);
  ASSERT_EQ(RunTolvane(s, {"JOB"}).exit_code, 0);
  const std::string reference = ReadFile(s.dir() / "out.prn");
  s.Config("OUTPUT=-\nHPSOFT=1\nPAGESIZE=4\n");
  const fs::path out = s.dir() / "stdout.bin";
  const RunResult r = RunTolvane(s, {"JOB"}, -1, ' ', out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFile(out), reference);
  EXPECT_NE(r.console.find("Printing JOB.GB"), std::string::npos) << r.console;
}

// Options send their commands at once, in command-line order around the
// jobs.
TEST(PrinterEndToEnd, OptionCommandsComeBetweenTheJobs) {
  Scratch s;
  s.Config(kConfig);
  ASSERT_EQ(RunTolvane(s, {"/c3", "JOB", "/c1", "/l9", "/h6", "JOB"}).exit_code, 0);
  tv::pcl2png::PclDecoder decoder;
  decoder.Decode(ReadFile(s.dir() / "out.prn"));
  std::vector<tv::pcl2png::PclCommand> got;
  for (const auto& c : decoder.commands()) {
    if (c.parameterized == '&' && (c.group == 'l' || c.group == 'a') && c.letter != 'O') {
      got.push_back(c);
    }
  }
  const std::vector<tv::pcl2png::PclCommand> expected = {
      {'&', 'a', 'L', "5", 0},    {'&', 'l', 'X', "1", 0}, {'&', 'l', 'C', "10.00", 0},
      {'&', 'l', 'X', "3", 0},    {'&', 'l', 'X', "1", 2}, {'&', 'a', 'L', "9", 2},
      {'&', 'l', 'C', "8.00", 2},
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(decoder.pages().size(), 4u);
}

}  // namespace

#include "tolvane/driver/program.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/platform/program_exit.h"
#include "tests/support/console_harness.h"
#include "tests/support/memory_port.h"
#include "tests/support/test_files.h"

namespace tv::tolvane {
namespace {

using tv::test::ScratchDir;

// A clock that runs a test's action at its first reading (the start of the
// first job's page loop), then reads 9:00:00.
class ActionClock : public platform::Clock {
 public:
  std::function<void()> action;
  platform::TimeOfDay Now() override {
    if (action) std::exchange(action, nullptr)();
    return {9, 0, 0};
  }
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    dir_.Write("CCLIB.24", std::string(588816, '\0'));
    Config("");
  }
  void Config(const std::string& lines) {
    dir_.Write("TOLVANE.CFG", "GLIMRA=" + dir_.File("CCLIB.24\nOUTPUT=test\n") + lines);
  }

  // Runs the program; returns its exit code.
  int Run(const std::vector<std::string>& args) {
    program_ = std::make_unique<Program>(ProgramServices{
        .io = console_.io,
        .clock = clock_,
        .program_path = "/nonexistent/tolvane",
        .config_dir = dir_.File(""),
        .config = {},
        .stdin_source = {},
        .open_port = [this](std::string_view name,
                            const tv::printer_port::PortOptions&) -> PortOpenResult {
          opened_.emplace_back(name);
          if (on_open_) on_open_();
          auto port = std::make_unique<MemoryPort>();
          port_ = port.get();
          return std::unique_ptr<tv::printer_port::PrinterPort>(std::move(port));
        }});
    int code;
    try {
      code = program_->Run(args);
    } catch (const platform::ProgramExit& exit) {
      code = exit.code;
    }
    program_->DeliverPending();
    return code;
  }
  std::string Printed() const { return port_ ? port_->received : std::string(); }

  ScratchDir dir_;
  PrintSettings unused_;
  testing::ConsoleHarness console_{unused_};
  ActionClock clock_;
  std::unique_ptr<Program> program_;
  MemoryPort* port_ = nullptr;
  std::vector<std::string> opened_;
  std::function<void()> on_open_;
};

TEST_F(ProgramTest, NoArgumentsBannerAndUsage) {
  EXPECT_EQ(Run({}), 0);
  const platform::Screen& screen = console_.io.screen();
  EXPECT_EQ(console_.Row(1), kBannerLine1);
  EXPECT_EQ(console_.Row(2), kBannerLine2);
  EXPECT_EQ(screen.At(1, 1).attr, platform::kWhite);
  EXPECT_EQ(screen.At(1, 2).attr, platform::kWhite);
  EXPECT_EQ(console_.Row(3), "");
  for (int i = 0; i < 19; ++i) {
    // Screen rows hold no trailing spaces.
    std::string line = kUsageLines[i];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(console_.Row(4 + i), line) << i;
    EXPECT_EQ(screen.At(1, 4 + i).attr, platform::kLightGrey);
  }
  EXPECT_TRUE(opened_.empty());                        // the printer is not touched
  EXPECT_EQ(program_->settings().OutputName, "LPT1");  // no configuration read
}

TEST_F(ProgramTest, StartUpLayoutAndFirstJobLineOverStartUpMessages) {
  Config("words\n");
  dir_.Write("a.gb", "text");
  EXPECT_EQ(Run({dir_.File("a.gb")}), 0);
  EXPECT_EQ(opened_, std::vector<std::string>{"test"});  // the name as written
  EXPECT_EQ(console_.Row(25), kStatusLineText);
  // The configuration message stood on row 4; the job line replaced it.
  EXPECT_EQ(console_.Row(4), "Printing a.gb (1 pages in 0 sec)");
  EXPECT_EQ(console_.io.screen().WindowTop(), 4);
  EXPECT_EQ(console_.io.screen().WindowBottom(), 24);
  EXPECT_TRUE(port_->closed);
}

TEST_F(ProgramTest, CtrlBreakDuringStartUpIsForgotten) {
  on_open_ = [this] { console_.io.ctrl_break().Press(); };
  dir_.Write("a.gb", "text");
  EXPECT_EQ(Run({dir_.File("a.gb")}), 0);
  EXPECT_EQ(console_.Row(4), "Printing a.gb (1 pages in 0 sec)");
}

TEST_F(ProgramTest, CtrlBreakDuringAJobEndsAtTheNextConsoleWrite) {
  clock_.action = [this] { console_.io.ctrl_break().Press(); };
  dir_.Write("a.gb", "first page\fsecond page");
  EXPECT_EQ(Run({dir_.File("a.gb"), dir_.File("a.gb")}), 255);
  EXPECT_EQ(console_.Row(4), "Printing a.gb (2 pages) - ^C");
  EXPECT_EQ(Printed().find("first page"), std::string::npos);
}

TEST_F(ProgramTest, FontOptionResetsTheSlotCache) {
  dir_.Write("a.gb", "\xb0\xa1");
  const std::string a = dir_.File("a.gb");
  EXPECT_EQ(Run({a, a, "/z", a}), 0);
  const std::string printed = Printed();
  // Downloaded for the first job, resident for the second, downloaded again
  // into the first slot after "/z".
  size_t downloads = 0;
  for (size_t at = printed.find("\x1b*c1d33E"); at != std::string::npos;
       at = printed.find("\x1b*c1d33E", at + 1)) {
    ++downloads;
  }
  EXPECT_EQ(downloads, 2u);
}

// EVICTION=FARTHEST reaches the slot cache. One soft font (94 slots) and
// pages of one character each: codes 0..94, then 0..94 again. In the queue
// order page 95 gives up code 0, which page 96 downloads again in place of
// code 1, which page 97 downloads again: 97 downloads. By next use page 95
// gives up code 93, needed last, and only page 189 downloads again: 96.
TEST_F(ProgramTest, FarthestEvictionSavesADownload) {
  std::string doc;
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n <= 94; ++n) {
      doc += static_cast<char>(0xB0 + n / 94);
      doc += static_cast<char>(0xA1 + n % 94);
      doc += '\f';
    }
  }
  dir_.Write("a.gb", doc);
  auto downloads = [](const std::string& printed) {
    size_t n = 0;
    for (size_t at = printed.find("E\x1b(s304W"); at != std::string::npos;
         at = printed.find("E\x1b(s304W", at + 1)) {
      ++n;
    }
    return n;
  };
  Config("HPSOFT=1\n");
  EXPECT_EQ(Run({dir_.File("a.gb")}), 0);
  EXPECT_EQ(downloads(Printed()), 97u);
  Config("HPSOFT=1\nEVICTION=FARTHEST\n");
  EXPECT_EQ(Run({dir_.File("a.gb")}), 0);
  EXPECT_EQ(downloads(Printed()), 96u);
}

TEST_F(ProgramTest, FontOptionWithAMissingFileKeepsTheCache) {
  dir_.Write("a.gb", "\xb0\xa1");
  const std::string a = dir_.File("a.gb");
  EXPECT_EQ(Run({a, "/znosuch.fnt,0,48", a}), 0);
  EXPECT_EQ(console_.Row(5), "Can't open new font: NOSUCH.FNT");
  EXPECT_EQ(program_->settings().HZSIZE, 24);
  EXPECT_EQ(Printed().find("\x1b*c1d33E"), Printed().rfind("\x1b*c1d33E"));  // one download
}

TEST_F(ProgramTest, PageLinesFollowSizeAndWidth) {
  dir_.Write("a.gb", "abcdefgh\r\n1\r\n2\r\n3\r\n");
  const std::string a = dir_.File("a.gb");
  EXPECT_EQ(Run({"/s2", "/w4", a}), 0);
  // Lines of 4 bytes, pages of 2 lines: "abcd" "efgh" | "" "1" | "2" "3".
  EXPECT_EQ(console_.Row(4), "Printing a.gb (3 pages in 0 sec)");
}

TEST_F(ProgramTest, UnopenablePrinterIsFatal) {
  program_ = nullptr;
  Config("");
  auto services = ProgramServices{
      .io = console_.io,
      .clock = clock_,
      .program_path = "/nonexistent/tolvane",
      .config_dir = dir_.File(""),
      .config = {},
      .stdin_source = {},
      .open_port = [](std::string_view, const tv::printer_port::PortOptions&) -> PortOpenResult {
        return tv::Error{"refused"};
      }};
  Program program(services);
  int code = 0;
  try {
    program.Run({"a"});
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 1);
  // Why the port could not be opened, then the error after an empty line.
  EXPECT_EQ(console_.Row(4), "refused");
  EXPECT_EQ(console_.Row(5), "");
  EXPECT_EQ(console_.Row(6), "Error: can't initialize TEST");
}

TEST_F(ProgramTest, RefusedSetUpByteIsFatal) {
  // The port refuses its 10th byte: the set-up stops there.
  program_ = std::make_unique<Program>(
      ProgramServices{.io = console_.io,
                      .clock = clock_,
                      .program_path = "/nonexistent/tolvane",
                      .config_dir = dir_.File(""),
                      .config = {},
                      .stdin_source = {},
                      .open_port = [this](std::string_view,
                                          const tv::printer_port::PortOptions&) -> PortOpenResult {
                        auto port = std::make_unique<MemoryPort>();
                        port->FailAt(9);
                        port_ = port.get();
                        return std::unique_ptr<tv::printer_port::PrinterPort>(std::move(port));
                      }});
  int code = 0;
  try {
    program_->Run({"a"});
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  program_->DeliverPending();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(console_.Row(5), "Error: can't initialize TEST");
  EXPECT_EQ(Printed(), std::string("\x1b"
                                   "E\x1b&l0O\x1b&s",
                                   9));
}

}  // namespace
}  // namespace tv::tolvane

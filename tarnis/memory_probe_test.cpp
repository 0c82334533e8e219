#include "tarnis/memory_probe.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/pcl/pcl_formats.h"
#include "common/pcl/soft_font.h"
#include "common/platform/keyboard.h"
#include "common/platform/program_exit.h"
#include "common/platform/screen.h"
#include "common/platform/speaker.h"
#include "common/platform/text_console.h"
#include "gtest/gtest.h"

namespace tv::tarnis {
namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// What the test device saw. It takes `limit` bytes and then fails every
// write; it keeps the first bytes it took (enough to check the formats).
struct PortLog {
  uint64_t limit = kNoLimit;
  bool device = true;
  std::vector<std::string> opened;
  bool raw = false;
  uint64_t taken = 0;
  int writes = 0;
  int writes_after_failure = 0;
  bool failed = false;
  std::string kept;
  std::function<void(int write_number)> on_write;
  std::function<void()> on_raw;
  std::optional<uint64_t> acknowledged;  // what a network printer acknowledged
};

class TestPort : public tv::printer_port::PrinterPort {
 public:
  explicit TestPort(PortLog& log) : log_(log) {}
  bool IsDevice() const override { return log_.device; }
  void SetRawMode() override {
    log_.raw = true;
    if (log_.on_raw) log_.on_raw();
  }
  bool PrepareRetry() override { return false; }
  std::optional<uint64_t> Acknowledged() override { return log_.acknowledged; }
  int Fd() const override { return -1; }
  bool Close() override { return true; }
  tv::printer_port::PortWriteResult Write(const uint8_t* data, size_t size) override {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ++log_.writes;
    if (log_.on_write) log_.on_write(log_.writes);
    if (log_.failed) ++log_.writes_after_failure;
    const uint64_t room = log_.limit - std::min(log_.limit, log_.taken);
    const size_t take = static_cast<size_t>(std::min<uint64_t>(room, bytes.size()));
    if (log_.kept.size() < kKeep) log_.kept.append(bytes.substr(0, take));
    log_.taken += take;
    if (take < bytes.size()) {
      log_.failed = true;
      return {take, false};
    }
    return {take, true};
  }

 private:
  static constexpr size_t kKeep = 1 << 16;
  PortLog& log_;
};

class TestOpener : public PortOpener {
 public:
  explicit TestOpener(PortLog& log, bool can_open = true) : log_(log), can_open_(can_open) {}
  std::unique_ptr<tv::printer_port::PrinterPort> Open(const std::string& port_name) override {
    log_.opened.push_back(port_name);
    if (!can_open_) return nullptr;
    return std::make_unique<TestPort>(log_);
  }

 private:
  PortLog& log_;
  bool can_open_;
};

struct Outcome {
  int code = -1;
  std::unique_ptr<platform::TextConsole> console;
  std::string Row(int row) const { return console->screen().RowText(row); }
  // The last row with text on it.
  std::string LastRow() const {
    for (int row = console->screen().Rows(); row >= 1; --row) {
      if (!Row(row).empty()) return Row(row);
    }
    return "";
  }
};

std::unique_ptr<platform::TextConsole> MakeConsole(std::deque<int> keys) {
  return std::make_unique<platform::TextConsole>(
      std::make_unique<platform::Screen>(25),
      std::make_unique<platform::ScriptedKeyboard>(std::move(keys)),
      std::make_unique<platform::RecordingSpeaker>());
}

// Runs the program on `outcome.console`, which the log's hooks may use.
void RunOn(Outcome& outcome, PortLog& log, const std::vector<std::string>& args,
           bool can_open = true) {
  TestOpener opener(log, can_open);
  try {
    outcome.code = RunMemoryTest(args, *outcome.console, opener);
  } catch (const platform::ProgramExit& exit) {
    outcome.code = exit.code;
  }
}

Outcome RunWith(PortLog& log, const std::vector<std::string>& args = {"tarnis"},
                std::deque<int> keys = {' '}, bool can_open = true) {
  Outcome outcome;
  outcome.console = MakeConsole(std::move(keys));
  RunOn(outcome, log, args, can_open);
  return outcome;
}

// Bytes on the wire: 30 for the set-up; per set its definition
// ("\e*c#D", "\e)s26W", 26 header bytes) and 94 characters of 317 bytes
// (codes 33..99) or 318 bytes (codes 100..126).
uint64_t SetStart(unsigned set) {
  uint64_t offset = 30;
  for (unsigned n = 1; n < set; ++n) {
    offset += 4 + std::to_string(n).size() + 6 + 26 + 67 * 317 + 27 * 318;
  }
  return offset;
}

std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

TEST(MemoryTest, RunThatFailsInSet41) {
  PortLog log;
  log.limit = SetStart(41) + 2000;
  const Outcome run = RunWith(log);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(log.raw);
  const std::vector<std::string> rows = {
      "TARNIS v2.0",
      "HP LaserJet printer memory testing program for Tolvane",
      "",
      "Usage: tarnis [port]",
      "  where port is LPT1, LPT2, LPT3, COM1, or COM2; default is LPT1",
      "",
      "Port used: LPT1",
      "",
      "To stop, press Ctrl-Break.  |  40 font sets downloaded.",
      "Printer error detected.",
      "If it is \"memory overflow\", try 1 for \"hpSoft\" in tolvane.cfg.",
      "",
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(run.Row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
  // The cursor stands on the line after the advice.
  EXPECT_EQ(run.console->WhereX(), 1);
  EXPECT_EQ(run.console->WhereY(), 12);

  // The printer bytes: set-up, then set 1's definition and characters.
  const std::string header = Bytes(pcl::SoftFontHeaderWithTypeface(5).data(), 26);
  const std::string descriptor = Bytes(pcl::kCharDescriptor.data(), 16);
  const std::string glyph(288, '\xFF');
  const std::string expected_start =
      "\x1b"
      "E\x1b&l0O\x1b&s0C\x1b*c0F\x1b&a5L\x1b&l45f4E"
      "\x1b*c1D\x1b)s26W" +
      header + "\x1b*c33E\x1b(s304W" + descriptor + glyph + "\x1b*c34E\x1b(s304W" + descriptor +
      glyph;
  ASSERT_GE(log.kept.size(), expected_start.size());
  EXPECT_EQ(log.kept.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(header.back(), 5);
  // Code 100 is the first with three digits.
  const std::string code_100 = "\x1b*c100E\x1b(s304W" + descriptor + glyph;
  EXPECT_EQ(log.kept.substr(30 + 37 + 67 * 317, code_100.size()), code_100);
  const std::string set_2 = "\x1b*c2D\x1b)s26W" + header + "\x1b*c33E";
  EXPECT_EQ(log.kept.substr(SetStart(2), set_2.size()), set_2);
  // Nothing after the failed write; no page data, no form feed.
  EXPECT_EQ(log.taken, log.limit);
  EXPECT_EQ(log.writes_after_failure, 0);
  EXPECT_EQ(log.kept.find('\f'), std::string::npos);
}

TEST(MemoryTest, FailureReportsTheSetInProgress) {
  struct Case {
    uint64_t limit;
    const char* advice;
    const char* progress_row;  // row 9, spinner and last progress message
  };
  const char* const kNotSuitable =
      "If it is \"memory overflow\", Tolvane is not suitable for your printer.";
  const char* const kTry1 = "If it is \"memory overflow\", try 1 for \"hpSoft\" in tolvane.cfg.";
  const Case cases[] = {
      // In set 1's header: reported after its first character.
      {30, kNotSuitable, "To stop, press Ctrl-Break.  -"},
      {30 + 20, kNotSuitable, "To stop, press Ctrl-Break.  -"},
      // Set 2 begins with "|"; the first message has no "s".
      {SetStart(2), kNotSuitable, "To stop, press Ctrl-Break.  |  1 font set downloaded."},
      {SetStart(3), kNotSuitable, "To stop, press Ctrl-Break.  -  2 font sets downloaded."},
      // The last byte of set 40 is lost: set 40 is in progress.
      {SetStart(41) - 1, kNotSuitable, "To stop, press Ctrl-Break.  /  39 font sets downloaded."},
      // Set 40 complete; the first byte of set 41's header is lost.
      {SetStart(41), kTry1, "To stop, press Ctrl-Break.  -  40 font sets downloaded."},
      // In the middle of the dot data of set 41's sixth character.
      {SetStart(41) + 38 + 5 * 317 + 100, kTry1,
       "To stop, press Ctrl-Break.  \\  40 font sets downloaded."},
      {SetStart(42) - 1, kTry1, "To stop, press Ctrl-Break.  \\  40 font sets downloaded."},
      {SetStart(42), "If it is \"memory overflow\", try 2 for \"hpSoft\" in tolvane.cfg.",
       "To stop, press Ctrl-Break.  |  41 font sets downloaded."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    PortLog log;
    log.limit = c.limit;
    const Outcome run = RunWith(log);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Row(9), c.progress_row);
    EXPECT_EQ(run.Row(10), "Printer error detected.");
    EXPECT_EQ(run.Row(11), c.advice);
    EXPECT_EQ(log.taken, c.limit);
    EXPECT_EQ(log.writes_after_failure, 0);
  }
}

// 600-dpi sets: format 20 definitions and 96 x 96 all-black characters;
// the advice keeps a quarter as many sets free.
TEST(MemoryTest, FineSetsAt600Dpi) {
  pcl::FineGlyph black;
  black.fill(0xFF);
  auto set_start = [&black](unsigned set) {
    uint64_t offset = 30;
    for (unsigned n = 1; n < set; ++n) {
      offset += pcl::FineFontDefinition(n, 5).size();
      for (unsigned code = kFirstCode; code <= kLastCode; ++code) {
        offset += pcl::FineCharacterDownload(n, code, black).bytes().size();
      }
    }
    return offset;
  };
  struct Case {
    uint64_t limit;
    const char* advice;
  };
  const Case cases[] = {
      {set_start(11) - 1,
       "If it is \"memory overflow\", Tolvane is not suitable for your printer."},
      {set_start(11) + 500,
       "If it is \"memory overflow\", try 1 for \"hpSoft\" in tolvane.cfg, RESOLUTION=600."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    PortLog log;
    log.limit = c.limit;
    const Outcome run = RunWith(log, {"tarnis", "--600", "LPT2"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Row(7), "Port used: LPT2");
    EXPECT_EQ(run.Row(8), "600-dpi font sets (96 x 96 dots a character)");
    EXPECT_EQ(run.Row(11), "Printer error detected.");
    EXPECT_EQ(run.Row(12), c.advice);
    const std::string set_1 = pcl::FineFontDefinition(1, 5) +
                              std::string(pcl::FineCharacterDownload(1, 33, black).bytes());
    EXPECT_EQ(log.kept.substr(30, set_1.size()), set_1);
  }
}

TEST(MemoryTest, SetUpFailureEndsBeforeTheTest) {
  for (uint64_t limit : {uint64_t{0}, uint64_t{1}, uint64_t{29}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    PortLog log;
    log.limit = limit;
    const Outcome run = RunWith(log, {"tarnis", "lpt2"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Row(9), "");  // the prompt line was cleared
    EXPECT_EQ(run.Row(10), "Can't initialize printer on lpt2");
    EXPECT_EQ(run.Row(11), "");
    EXPECT_EQ(log.writes, 1);
    EXPECT_EQ(log.kept, std::string("\x1b"
                                    "E\x1b&l0O\x1b&s0C\x1b*c0F\x1b&a5L\x1b&l45f4E",
                                    limit));
  }
}

TEST(MemoryTest, EscapeAtThePromptSendsNothing) {
  PortLog log;
  const Outcome run = RunWith(log, {"tarnis"}, {platform::kKeyEsc});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(log.writes, 0);
  EXPECT_TRUE(log.raw);
  EXPECT_EQ(run.Row(9), "This TEST may take a while. Press ESC to exit, or any key to start...");
  EXPECT_EQ(run.LastRow(), run.Row(9));
}

TEST(MemoryTest, AnyOtherKeyStartsTheTest) {
  for (std::deque<int> keys :
       {std::deque<int>{'x'}, std::deque<int>{0, 59}, std::deque<int>{'\r'}}) {
    PortLog log;
    log.limit = 30;
    const Outcome run = RunWith(log, {"tarnis"}, keys);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(log.writes, 2) << "first key " << keys.front();
    EXPECT_EQ(run.Row(10), "Printer error detected.");
  }
}

TEST(MemoryTest, PortNameFromTheFirstArgument) {
  struct Case {
    std::vector<std::string> args;
    const char* port;
  };
  const Case cases[] = {
      {{"tarnis"}, "LPT1"},
      {{"tarnis", "LPT1:"}, "LPT1"},
      {{"tarnis", "COM10"}, "COM1"},
      {{"tarnis", "lpt2"}, "lpt2"},
      {{"tarnis", "Nul"}, "Nul"},
      {{"tarnis", "ab", "LPT3"}, "ab"},
      // Names that are no DOS device are taken whole.
      {{"tarnis", "OUT.PRN"}, "OUT.PRN"},
      {{"tarnis", "/dev/usb/lp0"}, "/dev/usb/lp0"},
      {{"tarnis", "socket://printer:9100"}, "socket://printer:9100"},
  };
  for (const Case& c : cases) {
    PortLog log;
    const Outcome run = RunWith(log, c.args, {platform::kKeyEsc});
    ASSERT_EQ(log.opened.size(), 1u);
    EXPECT_EQ(log.opened[0], c.port);
    EXPECT_EQ(run.Row(7), std::string("Port used: ") + c.port);
  }
}

TEST(MemoryTest, PortThatCannotBeUsed) {
  {
    PortLog log;
    const Outcome run = RunWith(log, {"tarnis", "COM10"}, {' '}, /*can_open=*/false);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Row(8), "");
    EXPECT_EQ(run.Row(9), "Can't initialize printer on COM1");
    EXPECT_EQ(run.LastRow(), run.Row(9));
  }
  {
    PortLog log;
    log.device = false;
    const Outcome run = RunWith(log, {"tarnis", "OUT.PRN"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Row(9), "OUT.PRN not printing device");
    EXPECT_EQ(run.Row(10), "Usage: tarnis [LPT1..3|COM1|COM2|NUL|/dev/...|socket://HOST[:PORT]]");
    EXPECT_EQ(run.LastRow(), run.Row(10));
    EXPECT_FALSE(log.raw);
    EXPECT_EQ(log.writes, 0);
  }
}

TEST(MemoryTest, HelpShowsTheUsageAndOpensNothing) {
  for (const char* ask : {"-h", "--help", "/?"}) {
    PortLog log;
    const Outcome run = RunWith(log, {"tarnis", ask});
    EXPECT_EQ(run.code, 0) << ask;
    EXPECT_TRUE(log.opened.empty()) << ask;
    EXPECT_EQ(run.Row(4), "Usage: tarnis [port]") << ask;
    EXPECT_EQ(run.LastRow(), run.Row(5)) << ask;
  }
}

// On Unix Ctrl-C means stop: at the start prompt it ends the program
// before anything is sent.
TEST(MemoryTest, CtrlCAtThePromptStopsWithoutSending) {
  PortLog log;
  const Outcome run = RunWith(log, {"tarnis"}, {platform::kKeyCtrlC});
  EXPECT_EQ(run.code, 255);
  EXPECT_EQ(log.writes, 0);
  EXPECT_NE(run.Row(9).find("^C"), std::string::npos) << run.Row(9);
}

// A network printer: the kernel takes more than the printer acknowledged;
// the set reached is the one of the first byte not acknowledged.
TEST(MemoryTest, NetworkPrinterCountsWhatItAcknowledged) {
  PortLog log;
  log.limit = SetStart(45) + 100;  // what the kernel took before the failure
  log.acknowledged = SetStart(42) + 7;
  const Outcome run = RunWith(log, {"tarnis", "socket://printer"});
  EXPECT_EQ(run.code, 0);
  // The progress counts the sets acknowledged, not those the kernel took
  // (before: 44, then advice from 42).
  EXPECT_NE(run.Row(9).find(" 41 font sets downloaded."), std::string::npos) << run.Row(9);
  EXPECT_EQ(run.Row(10), "Printer error detected.");
  EXPECT_EQ(run.Row(11), "If it is \"memory overflow\", try 2 for \"hpSoft\" in tolvane.cfg.");
}

TEST(MemoryTest, CtrlBreakOnlyOnceTheSetUpWasAccepted) {
  {
    // Pressed before and during the set-up: forgotten.
    PortLog log;
    log.limit = SetStart(5);
    Outcome run;
    run.console = MakeConsole({' '});
    log.on_raw = [&] { run.console->ctrl_break().Press(); };
    log.on_write = [&](int n) {
      if (n == 1) run.console->ctrl_break().Press();
    };
    RunOn(run, log, {"tarnis"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.Row(11),
              "If it is \"memory overflow\", Tolvane is not suitable for your printer.");
  }
  {
    // Pressed while set 3 is sent: the end comes at the next console output.
    PortLog log;
    // Write 1 is the set-up; each set is its definition and 94 characters.
    const int press_at = 1 + 2 * 95 + 10;  // set 3's ninth character
    Outcome run;
    run.console = MakeConsole({' '});
    log.on_write = [&](int n) {
      if (n == press_at) run.console->ctrl_break().Press();
    };
    RunOn(run, log, {"tarnis"});
    EXPECT_EQ(run.code, 255);
    EXPECT_EQ(log.writes, press_at);
    EXPECT_NE(run.Row(9).find("^C"), std::string::npos) << run.Row(9);
  }
}

}  // namespace
}  // namespace tv::tarnis

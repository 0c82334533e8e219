// The whole test against a device that never fails: all 65535 sets.
#include <deque>
#include <memory>
#include <string>

#include "common/platform/keyboard.h"
#include "common/platform/screen.h"
#include "common/platform/speaker.h"
#include "common/platform/text_console.h"
#include "gtest/gtest.h"
#include "tarnis/memory_probe.h"

namespace tv::tarnis {
namespace {

// Counts the bytes and writes it is given and takes them all.
class CountingPort : public tv::printer_port::PrinterPort {
 public:
  // The counters belong to the opener, because the port is destroyed before RunMemoryTest returns
  // and the test reads them afterwards.
  CountingPort(uint64_t& bytes, uint64_t& writes) : bytes_(bytes), writes_(writes) {}
  bool IsDevice() const override { return true; }
  void SetRawMode() override {}
  bool PrepareRetry() override { return false; }
  int Fd() const override { return -1; }
  bool Close() override { return true; }
  tv::printer_port::PortWriteResult Write(const uint8_t*, size_t size) override {
    bytes_ += size;
    ++writes_;
    return {size, true};
  }

 private:
  uint64_t& bytes_;
  uint64_t& writes_;
};

class CountingOpener : public PortOpener {
 public:
  std::unique_ptr<tv::printer_port::PrinterPort> Open(const std::string&) override {
    return std::make_unique<CountingPort>(bytes, writes);
  }
  uint64_t bytes = 0;
  uint64_t writes = 0;
};

TEST(MemoryTestFullRun, DeviceThatNeverFailsTakesEverySet) {
  // The single space answers the start prompt; the run reads no other key.
  platform::TextConsole console(std::make_unique<platform::Screen>(25),
                                std::make_unique<platform::ScriptedKeyboard>(std::deque<int>{' '}),
                                std::make_unique<platform::RecordingSpeaker>());
  CountingOpener opener;
  EXPECT_EQ(RunMemoryTest({"tarnis", "NUL"}, console, opener), 0);
  uint64_t definitions = 0;
  for (unsigned set = 1; set <= 65535; ++set) {
    // The set number is sent in decimal, so a definition takes 37 bytes for set 1 and 41 for set
    // 65535.
    definitions += 4 + std::to_string(set).size() + 6 + 26;
  }
  // The set-up takes 30 bytes. Codes 33 to 99 have two digits and codes 100 to 126 three, which
  // makes 29825 bytes of characters a set.
  EXPECT_EQ(opener.bytes, 30 + definitions + 65535ull * (67 * 317 + 27 * 318));
  // One write for the set-up, then a definition and 94 characters for each set.
  EXPECT_EQ(opener.writes, 1 + 65535ull * 95);
  // The spinner moves once a character: 65535 * 94 is 6160290, which leaves 2 when divided by 4,
  // so the second sign shows last.
  EXPECT_EQ(console.screen().RowText(9),
            "To stop, press Ctrl-Break.  \\  65535 font sets downloaded.");
  EXPECT_EQ(console.screen().RowText(10), "Try 65495 for \"hpSoft\" in tolvane.cfg.");
  EXPECT_EQ(console.WhereY(), 11);
}

}  // namespace
}  // namespace tv::tarnis

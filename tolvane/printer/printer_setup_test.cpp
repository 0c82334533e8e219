/*
 * Pins the set-up down to its exact bytes, for the defaults, the paper sizes and changed settings,
 * then sends it through a harness whose port records what arrives and can refuse a chosen byte.
 * The expected strings are written out by hand, so a change in a command or in the order of the
 * parts shows up here.
 */
#include "tolvane/printer/printer_setup.h"

#include <gtest/gtest.h>

#include "common/pcl/pcl_formats.h"
#include "tolvane/printer/printer_test_support.h"

namespace tv::tolvane {
namespace {

std::string Header() {
  // The length is given explicitly because the header is binary and a zero byte would otherwise
  // end the string.
  return std::string(reinterpret_cast<const char*>(pcl::kSoftFontHeader.data()), 26);
}

TEST(PrinterSetup, DefaultsByteForByte) {
  PrintSettings s;
  const std::string first = PageSetupString(s);
  // "E" stands in a literal of its own because it is a hex digit: "\x1bE" would be read as one
  // escape.
  EXPECT_EQ(first,
            "\x1b"
            "E\x1b&l0O\x1b&s0C\x1b*c0F\x1b(8U\x1b&k12H\x1b&a5L\x1b&l1X");
  EXPECT_EQ(first.size(), 37u);

  // The line-spacing command counts in 1/48 inch: 48 / 4.8 lines per inch is 10.00. Likewise 7
  // gives 6.86 and 5.5 gives 8.73 in the test of changed settings.
  std::string expected = first + "\x1b&f6x1y0X\x1b(s0p12h0s0b3T\x1b&f1X" + "\x1b&l10.00C";
  for (int id = 1; id <= 8; ++id) {
    expected += "\x1b*c" + std::to_string(id) + "D\x1b)s26W" + Header();
  }
  EXPECT_EQ(PrinterSetupBytes(s, BuildLineSpacingCommand(s.LINESPACING)), expected);
}

// A paper size: its command right after the reset, before the orientation
// and the margins it would reset; none without one (the bytes above).
TEST(PrinterSetup, PaperSizeCommandFollowsTheReset) {
  const struct {
    PaperSize paper;
    const char* command;
  } cases[] = {{PaperSize::kA4, "\x1b&l26A"},   {PaperSize::kLetter, "\x1b&l2A"},
               {PaperSize::kLegal, "\x1b&l3A"}, {PaperSize::kExecutive, "\x1b&l1A"},
               {PaperSize::kA5, "\x1b&l25A"},   {PaperSize::kB5, "\x1b&l100A"}};
  for (const auto& c : cases) {
    PrintSettings s;
    s.PAPERSIZE = c.paper;
    EXPECT_EQ(PageSetupString(s),
              "\x1b"
              "E" +
                  std::string(c.command) +
                  "\x1b&l0O\x1b&s0C\x1b*c0F\x1b(8U\x1b&k12H\x1b&a5L\x1b&l1X");
  }
}

TEST(PrinterSetup, ChangedSettings) {
  PrintSettings s;
  s.LEFTMARGIN = 0;
  s.COPIES = 255;
  s.HPSOFT = 2;
  s.LINESPACING = 7;
  SetAsciiTypeface(s, '6');
  const std::string expected =
      "\x1b"
      "E\x1b&l0O\x1b&s0C\x1b*c0F\x1b(8U\x1b&k12H\x1b&a0L\x1b&l255X"
      "\x1b&f6x1y0X\x1b(s0p12h0s0b6T\x1b&f1X"
      "\x1b&l6.86C"
      "\x1b*c1D\x1b)s26W" +
      Header() + "\x1b*c2D\x1b)s26W" + Header();
  EXPECT_EQ(PrinterSetupBytes(s, BuildLineSpacingCommand(s.LINESPACING)), expected);

  s.HPSOFT = 87;
  s.LEFTMARGIN = 12;
  const std::string many = PrinterSetupBytes(s, BuildLineSpacingCommand(5.5));
  EXPECT_NE(many.find("\x1b&a12L\x1b&l255X"), std::string::npos);
  EXPECT_NE(many.find("\x1b&l8.73C\x1b*c1D"), std::string::npos);
  // The tail is 38 bytes: 6 for the ID command with its two-digit number, 6 for the header command
  // and 26 for the header.
  EXPECT_EQ(many.substr(many.size() - 26 - 12), "\x1b*c87D\x1b)s26W" + Header());
}

TEST(PrinterSetup, SentWholeToTheDevice) {
  testing::PrinterHarness out;
  PrintSettings s;
  ASSERT_TRUE(SendPrinterSetup(*out.printer, s, BuildLineSpacingCommand(s.LINESPACING)));
  // The literal 4.8 also holds the default LINESPACING to that value.
  EXPECT_EQ(out.port->received, PrinterSetupBytes(s, BuildLineSpacingCommand(4.8)));
}

// The set-up is not retried: at the first byte refused the rest is not
// sent, later plain writes fail, and nothing more reaches the device at the
// end of the program. No prompt is shown.
TEST(PrinterSetup, FirstFailureStopsIt) {
  PrintSettings s;
  const std::string all = PrinterSetupBytes(s, BuildLineSpacingCommand(4.8));
  // The refused bytes are the first two, the last of the 37-byte page set-up, the first of the
  // macro after it, and the very last.
  for (size_t k : {size_t{0}, size_t{1}, size_t{36}, size_t{37}, all.size() - 1}) {
    testing::PrinterHarness out;
    out.port->FailAt(k);
    EXPECT_FALSE(SendPrinterSetup(*out.printer, s, BuildLineSpacingCommand(4.8))) << k;
    EXPECT_EQ(out.port->received, all.substr(0, k));
    EXPECT_FALSE(out.printer->WritePlain("more"));
    out.printer->DeliverPending();
    EXPECT_EQ(out.port->received, all.substr(0, k));
    EXPECT_EQ(out.op.printing_errors, 0);
  }
}

}  // namespace
}  // namespace tv::tolvane

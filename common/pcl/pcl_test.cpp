/*
 * Compares the bytes built for margins, line spacing, page set-up and soft-font downloads with
 * exact expected strings. The plain commands are checked against literals. The character downloads
 * are checked against strings put together from the shared descriptor tables, so those tests pin
 * the framing, byte counts and order rather than the table contents. The 600-dpi font header is
 * read back field by field and held against the 300-dpi one. Dot patterns are either regular, to
 * compress well, or multiples of 7, to show that a poor candidate goes out uncompressed.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/pcl/printer_commands.h"
#include "common/pcl/soft_font.h"

namespace tv::pcl {
namespace {

// The explicit size keeps zero bytes, which the headers, descriptors and blank dots are full of;
// building from the pointer alone would stop at the first one.
std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

TEST(LineSpacingCommand, TwoDecimalsOf48ths) {
  struct Case {
    double lpi;
    const char* expected;
  };
  // Each quotient is 48 / lpi: 5.5 gives 8.727..., rounded to 8.73, and 1e6 gives 0.000048,
  // written as 0.00. At 4.8e-7 the quotient is about 100000000, nine digits before the point, so
  // the cap applies.
  const Case cases[] = {
      {4.8, "\x1b&l10.00C"},
      {6, "\x1b&l8.00C"},
      {7, "\x1b&l6.86C"},
      {5.5, "\x1b&l8.73C"},
      {8, "\x1b&l6.00C"},
      {48, "\x1b&l1.00C"},
      {1e6, "\x1b&l0.00C"},
      {0.01, "\x1b&l4800.00C"},
      // More than 8 digits before the point: the largest distance that fits.
      {48.0 / 99999999.0, "\x1b&l99999999.00C"},
      {4.8e-7, "\x1b&l99999999.99C"},
      {1e-300, "\x1b&l99999999.99C"},
  };
  for (const Case& c : cases) {
    const std::string command = BuildLineSpacingCommand(c.lpi);
    EXPECT_EQ(command, c.expected) << c.lpi;
    // The longest form is 3 bytes of prefix, 11 of "99999999.99" and the final C.
    EXPECT_LE(command.size(), 15u);
  }
}

TEST(PrinterCommands, NumbersInDecimal) {
  EXPECT_EQ(LeftMarginCommand(0), "\x1b&a0L");
  EXPECT_EQ(LeftMarginCommand(255), "\x1b&a255L");
  EXPECT_EQ(TenthLeftMarginCommand(5), "\x1b&k12H\x1b&a5L");
  EXPECT_EQ(JobLeftMarginCommand(5), "\x1b&k12H\x1b&a5L\x1b&f1y2X");
  EXPECT_EQ(CopiesCommand(1), "\x1b&l1X");
  EXPECT_EQ(TextLengthCommand(45, 4), "\x1b&l45f4E");
  EXPECT_EQ(VerticalPositionCommand(65535), "\x1b*p65535Y");
  EXPECT_EQ(SelectSoftFontCommand(87), "\x1b(87X");
  // The escape and the E are separate literals because E is a hex digit and would otherwise be
  // read as part of \x1b.
  EXPECT_EQ(PageSetupCommand(5, 1),
            "\x1b"
            "E\x1b&l0O\x1b&s0C\x1b*c0F\x1b(8U\x1b&k12H\x1b&a5L\x1b&l1X");
  const std::string gothic = AsciiFontMacro(kLetterGothicTypeface);
  EXPECT_EQ(gothic, "\x1b&f6x1y0X\x1b(s0p12h0s0b6T\x1b&f1X");
  // The typeface is replaced in place, so the length stays that of the default macro.
  EXPECT_EQ(gothic.size(), 28u);
}

TEST(SoftFont, FontDefinitionCarriesTheTypeface) {
  const auto header = SoftFontHeaderWithTypeface(5);
  EXPECT_EQ(FontDefinition(12, 5), "\x1b*c12D\x1b)s26W" + Bytes(header.data(), header.size()));
  // Without a typeface argument the header must be the unmodified table. The 11 bytes skipped are
  // the ID command (5) and the data command (6) for a one-digit ID.
  EXPECT_EQ(FontDefinition(1).substr(11), Bytes(kSoftFontHeader.data(), 26));
}

TEST(SoftFont, CharacterDownloadFraming) {
  PrinterGlyph dots;
  for (size_t i = 0; i < dots.size(); ++i) dots[i] = static_cast<uint8_t>(i * 7);
  // The count 304 is the 16-byte descriptor plus 288 bytes of dots.
  const std::string data =
      "\x1b(s304W" + Bytes(kCharDescriptor.data(), 16) + Bytes(dots.data(), dots.size());
  struct Case {
    // Only a view is kept, so the downloads are named locals that outlive the cases.
    std::string_view bytes;
    std::string prefix;
  };
  const CharacterDownload into_font(87, 126, dots);
  const CharacterDownload first(1, 33, dots);
  const CharacterDownload current = CharacterDownload::IntoCurrentFont(126, dots);
  const Case cases[] = {
      {into_font.bytes(), "\x1b*c87d126E"},
      {first.bytes(), "\x1b*c1d33E"},
      {current.bytes(), "\x1b*c126E"},
  };
  for (const Case& c : cases) {
    // The failure message drops the leading escape byte to stay printable.
    EXPECT_EQ(std::string(c.bytes), c.prefix + data) << c.prefix.substr(1);
  }
  // The widest numbers still fit the frame.
  const CharacterDownload widest(4294967295u, 4294967295u, dots);
  EXPECT_EQ(std::string(widest.bytes()), "\x1b*c4294967295d4294967295E" + data);
}

// Compressed where that is smaller: the count of the data command and the
// class byte follow the data; a glyph that does not compress goes as it is.
TEST(SoftFont, CompressedCharacterDownloadFraming) {
  std::string descriptor = Bytes(kCharDescriptor.data(), 16);
  // Byte 3 is the class: 1 in the table for plain dots, 2 for compressed ones.
  descriptor[3] = 2;
  PrinterGlyph blank{};
  PrinterGlyph bar{};      // one column of 8 black dots in every row
  PrinterGlyph stripes{};  // rows alternately white and with dots 4..7 black
  PrinterGlyph noise;
  for (size_t row = 0; row < 48; ++row) {
    // A row is 6 bytes, so byte 2 of each row covers dots 16 to 23.
    bar[row * 6 + 2] = 0xFF;
    stripes[row * 6] = row % 2 ? 0x0F : 0x00;
  }
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7);
  std::string stripe_data;
  for (int row = 0; row < 48; ++row) {
    // The lengths are given because both strings begin with a zero byte. That byte is the repeat
    // count; run lengths follow, white first: 4 white, 4 black, 40 white for odd rows, 48 white
    // for even ones. The 24 pairs of rows take 24 * (4 + 2) = 144 bytes, and the descriptor makes
    // it 160.
    stripe_data += row % 2 ? std::string("\0\4\4\x28", 4) : std::string("\0\x30", 2);
  }
  struct Case {
    const char* what;
    const PrinterGlyph& dots;
    std::string after_code;
  };
  // The blank glyph is one row repeated 47 times (0x2F) with a single run of 48 white dots (0x30).
  // The bar's row is 16 white, 8 black and 24 white.
  const Case cases[] = {
      {"blank", blank, "\x1b(s18W" + descriptor + "\x2F\x30"},
      {"bar", bar, "\x1b(s20W" + descriptor + "\x2F\x10\x08\x18"},
      {"stripes", stripes, "\x1b(s160W" + descriptor + stripe_data},
      {"noise", noise, "\x1b(s304W" + Bytes(kCharDescriptor.data(), 16) + Bytes(noise.data(), 288)},
  };
  for (const Case& c : cases) {
    const CharacterDownload d(3, 40, c.dots, DotData::kCompressedWhenSmaller);
    EXPECT_EQ(std::string(d.bytes()), "\x1b*c3d40E" + c.after_code) << c.what;
  }
}

// 600-dpi soft fonts: the format 20 header (68 bytes, its measures in
// 600-dpi dots, then the resolutions) and 96 x 96 characters.
TEST(SoftFont, FineFontDefinitionAndDownloads) {
  const std::string definition = FineFontDefinition(7, 0x06);
  ASSERT_EQ(definition.substr(0, 11), "\x1b*c7D\x1b)s68W");
  const std::string header = definition.substr(11);
  // The checks below index up to byte 67, so a wrong size has to end the test here.
  ASSERT_EQ(header.size(), 68u);
  auto u16 = [&header](size_t at) {
    // The casts to uint8_t come before widening because char may be signed: 0xFE, the low byte of
    // the baseline 254, would otherwise become -2 and set all the upper bits.
    return static_cast<unsigned>(static_cast<uint8_t>(header[at]) << 8 |
                                 static_cast<uint8_t>(header[at + 1]));
  };
  EXPECT_EQ(u16(0), 68u);
  EXPECT_EQ(header[2], 20);
  EXPECT_EQ(header[3], 1);
  // Twice the 300-dpi header's baseline, cell, pitch and height.
  auto u16_300 = [](size_t at) {
    return unsigned{kSoftFontHeader[at]} << 8 | kSoftFontHeader[at + 1];
  };
  for (size_t at : {6u, 8u, 10u, 16u, 18u}) EXPECT_EQ(u16(at), 2 * u16_300(at)) << at;
  EXPECT_EQ(u16(14), u16_300(14));  // symbol set
  EXPECT_EQ(header[25], 0x06);
  EXPECT_EQ(u16(64), 600u);
  EXPECT_EQ(u16(66), 600u);

  const std::string descriptor = Bytes(kFineCharDescriptor.data(), 16);
  FineGlyph blank{};
  FineGlyph noise;
  // A row of 96 dots is 12 bytes, so i / 12 adds the row number to the pattern.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7 + i / 12);
  EXPECT_EQ(std::string(FineCharacterDownload(2, 33, noise).bytes()),
            "\x1b*c2d33E\x1b(s1168W" + descriptor + Bytes(noise.data(), 1152));
  EXPECT_EQ(
      std::string(FineCharacterDownload(2, 33, noise, DotData::kCompressedWhenSmaller).bytes()),
      "\x1b*c2d33E\x1b(s1168W" + descriptor + Bytes(noise.data(), 1152));
  std::string compressed = descriptor;
  compressed[3] = 2;
  // 96 blank rows: the row once, repeated 95 times, as one white run.
  EXPECT_EQ(
      std::string(FineCharacterDownload(2, 126, blank, DotData::kCompressedWhenSmaller).bytes()),
      "\x1b*c2d126E\x1b(s18W" + compressed + "\x5F\x60");
}

}  // namespace
}  // namespace tv::pcl

// The decoder must refuse what a printer would not print right, or the
// tests built on it would pass on broken output.
#include "tools/pcl2png/pcl_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/pcl/glyph_compression.h"
#include "common/pcl/pcl_formats.h"
#include "tests/support/synthetic_font.h"

namespace tv::pcl2png {
namespace {

using tv::test::IdentifySyntheticGlyph;
using tv::test::SyntheticFontRecord;

std::string Header() {
  return std::string(reinterpret_cast<const char*>(pcl::kSoftFontHeader.data()), 26);
}
std::string Download(int font, int code, uint16_t gb) {
  return "\x1b*c" + std::to_string(font) + "d" + std::to_string(code) + "E\x1b(s304W" +
         std::string(reinterpret_cast<const char*>(pcl::kCharDescriptor.data()), 16) +
         SyntheticFontRecord(gb, 48, 0);
}
// The same glyph as compressed rows (class 2), of any length.
std::string CompressedDownload(int font, int code, uint16_t gb) {
  const std::string record = SyntheticFontRecord(gb, 48, 0);
  std::vector<uint8_t> data(4096);
  data.resize(*pcl::CompressRows(
      std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()), 48, data));
  std::string descriptor(reinterpret_cast<const char*>(pcl::kCharDescriptor.data()), 16);
  descriptor[3] = pcl::kCompressedClass;
  return "\x1b*c" + std::to_string(font) + "d" + std::to_string(code) + "E\x1b(s" +
         std::to_string(16 + data.size()) + "W" + descriptor +
         std::string(data.begin(), data.end());
}
const std::string kSetup =
    "\x1b"
    "E\x1b&f6x1y0X\x1b(s0p12h0s0b3T\x1b&f1X\x1b*c1D\x1b)s26W" +
    Header();

std::optional<uint16_t> Identify(const Glyph48& g) { return IdentifySyntheticGlyph(g, 48, 0); }

TEST(PclDecoder, RebuildsPagesWithTheirGlyphs) {
  PclDecoder d(Identify);
  d.Decode(kSetup + Download(1, 33, 0xB0A1) + CompressedDownload(1, 34, 0xC4E3) +
           "\x1b*p100Y\x1b&f1y2XAb\x1b(1X!!\r\n\r\n\x1b&f1y2X 7\x1b(1X\"\r\f");
  ASSERT_EQ(d.errors(), std::vector<std::string>{});
  ASSERT_EQ(d.pages().size(), 1u);
  const DecodedPage& p = d.pages()[0];
  EXPECT_EQ(p.lines, (std::vector<std::string>{"Ab\xB0\xA1\xB0\xA1", "", " 7\xC4\xE3"}));
  EXPECT_EQ(p.line_ends, 2);
  EXPECT_EQ(p.vertical_positions, std::vector<int>{100});
  ASSERT_EQ(p.chinese.size(), 3u);
  EXPECT_EQ(p.chinese[0].shown, 0xB0A1);
  EXPECT_EQ(d.downloads(), 2);
  EXPECT_EQ(d.compressed_downloads(), 1);
  EXPECT_EQ(d.ascii_typeface(), '3');
}

TEST(PclDecoder, FlagsWhatAPrinterWouldGetWrong) {
  const std::string bad_descriptor = "\x1b*c1d33E\x1b(s304W" + std::string(304, '\0');
  // Compressed rows that end a row short, and a class no printer knows.
  std::string short_rows = CompressedDownload(1, 33, 0xB0A1);
  short_rows.back() = static_cast<char>(short_rows.back() - 1);
  std::string class3 = CompressedDownload(1, 33, 0xB0A1);
  class3[class3.find('W') + 4] = 3;
  const std::string cases[] = {
      "\x1b"
      "EAb\f",                                   // text before any font
      kSetup + "\x1b(1X!\f",                     // character never downloaded
      kSetup + "\x1b(2X\f",                      // soft font without header
      kSetup + bad_descriptor,                   // wrong descriptor
      kSetup + Download(2, 33, 0xB0A1),          // download into a font not made
      kSetup + "\x1b*c1d33E\x1b(s304W\x04\x00",  // data cut off
      kSetup + "\x1b&f1y2X\x1b&f9y2X",           // macro never defined
      kSetup + "\x1b&f1y2X\x01\f",               // control byte as text
      kSetup + "\x1b%-12345X",                   // a command this printer never gets
      kSetup + short_rows,                       // compressed rows cut short
      kSetup + class3,                           // unknown character class
  };
  for (const std::string& c : cases) {
    PclDecoder d(Identify);
    d.Decode(c);
    EXPECT_FALSE(d.errors().empty()) << ::testing::PrintToString(c);
  }
}

}  // namespace
}  // namespace tv::pcl2png

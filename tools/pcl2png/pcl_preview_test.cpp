// The preview must put each dot where the printer would, or a look at it
// tells nothing about the real pages.
#include "tools/pcl2png/pcl_preview.h"

#include <gtest/gtest.h>

#include "common/pcl/pcl_formats.h"

namespace tv::pcl2png {
namespace {

// The driver's set-up: margin at column 5 of 30 dots (150 dots), the ASCII
// font in macro 1, 50 dots from line to line, soft font 1.
std::string DriverSetUp() {
  return std::string(
             "\x1b"
             "E\x1b&l0O\x1b&s0C\x1b*c0F\x1b(8U\x1b&k12H\x1b&a5L\x1b&l1X") +
         "\x1b&f6x1y0X\x1b(s0p12h0s0b3T\x1b&f1X\x1b&l8.00C\x1b*c1D\x1b)s26W" +
         std::string(reinterpret_cast<const char*>(pcl::kSoftFontHeader.data()), 26);
}

// A glyph of one black dot in its top left corner and one in its bottom
// right corner.
std::string CornerGlyph(int font, int code) {
  std::string dots(288, '\0');
  dots[0] = static_cast<char>(0x80);
  dots[287] = 0x01;
  return "\x1b*c" + std::to_string(font) + "d" + std::to_string(code) + "E\x1b(s304W" +
         std::string(reinterpret_cast<const char*>(pcl::kCharDescriptor.data()), 16) + dots;
}

bool Black(const GreyImage& image, int x, int y) { return image.at(x, y) == 0; }

TEST(PclPreview, PlacesGlyphsAndTextAsThePrinterWould) {
  PclDecoder decoder;
  // Line 1: two Chinese characters, then "I"; line 2: one Chinese character.
  decoder.Decode(DriverSetUp() + CornerGlyph(1, 33) +
                 "\x1b*p300Y\x1b(1X!!\x1b&f1y2XI\r\n\x1b(1X!\r\f");
  ASSERT_EQ(decoder.errors(), std::vector<std::string>{});
  ASSERT_EQ(decoder.pages().size(), 1u);
  const DecodedPage& page = decoder.pages()[0];
  ASSERT_EQ(page.marks.size(), 4u);
  EXPECT_EQ(page.marks[0].x, 150);
  EXPECT_EQ(page.marks[1].x, 200);  // a Chinese character advances 50 dots
  EXPECT_EQ(page.marks[2].x, 250);
  EXPECT_EQ(page.marks[3].x, 150);  // back at the margin
  EXPECT_EQ(page.marks[3].y, 350);  // one line of 8/48 inch further down

  const GreyImage sheet = RenderPage(page);
  ASSERT_EQ(sheet.width, 2550);
  ASSERT_EQ(sheet.height, 3300);
  // Paper edge 75 + margin 150 + left offset 4; baseline 300 - top offset 36.
  const struct {
    int x, y;
    bool black;
  } dots[] = {
      // Glyph corners: first character, its neighbours right and below.
      {229, 264, true},
      {228, 264, false},
      {229, 263, false},
      {276, 311, true},
      {277, 311, false},
      {276, 312, false},
      {279, 264, true},
      {326, 311, true},
      {229, 314, true},
      {276, 361, true},
      // "I" of the stand-in font: its stem from 25 dots above the baseline
      // down to it, within the 25 dots from x = 325.
      {337, 275, true},
      {337, 299, true},
      {337, 300, false},
      {337, 274, false},
  };
  for (const auto& d : dots) {
    EXPECT_EQ(Black(sheet, d.x, d.y), d.black) << d.x << "," << d.y;
  }
  // Nothing else: six glyph corners, and the "I" within its character box
  // of 25 dots from 30 above the baseline to 10 below.
  int black = 0;
  int in_box = 0;
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      if (!Black(sheet, x, y)) continue;
      ++black;
      in_box += x >= 325 && x < 350 && y >= 270 && y < 310;
    }
  }
  EXPECT_GT(in_box, 50);
  EXPECT_EQ(black, 6 + in_box);

  // A crop keeps the sheet's dots in place, and scaling down averages them.
  const GreyImage crop = RenderPage(page, PaperGeometry{}, Crop{228, 263, 4, 4});
  EXPECT_TRUE(Black(crop, 1, 1));
  EXPECT_FALSE(Black(crop, 0, 0));
  const GreyImage half = ScaleDown(crop, 2);
  ASSERT_EQ(half.width, 2);
  EXPECT_EQ(half.at(0, 0), 255 * 3 / 4);
  EXPECT_EQ(half.at(1, 1), 255);
}

TEST(PclPreview, TextWrapsAtTheEdgeOfThePage) {
  PclDecoder decoder;
  // 2400 dots of logical page less the 150 of the margin: 45 Chinese
  // characters fit on a line; the 46th goes to the next.
  decoder.Decode(DriverSetUp() + CornerGlyph(1, 33) + "\x1b*p300Y\x1b(1X" + std::string(46, '!') +
                 "\r\f");
  ASSERT_EQ(decoder.pages().size(), 1u);
  const auto& marks = decoder.pages()[0].marks;
  ASSERT_EQ(marks.size(), 46u);
  EXPECT_EQ(marks[44].x, 150 + 44 * 50);
  EXPECT_EQ(marks[44].y, 300);
  EXPECT_EQ(marks[45].x, 150);
  EXPECT_EQ(marks[45].y, 350);
}

}  // namespace
}  // namespace tv::pcl2png

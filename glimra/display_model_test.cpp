/*
 * Pins down what DisplayModel answers through its public calls: which modes an adapter accepts,
 * how stored bytes become dots and colours, and how text replaces dots and is read back. Each test
 * sets a mode before drawing, because a mode change clears the screen.
 */
#include "glimra/display_model.h"

#include <gtest/gtest.h>

namespace tv::glimra {
namespace {

TEST(DisplayModelTest, ModesOfEachAdapter) {
  struct Case {
    Adapter adapter;
    int mode;
    int result_mode;
    int height;
  } cases[] = {
      {Adapter::kVga, kVgaMode, kVgaMode, 480}, {Adapter::kVga, kEgaMode, kEgaMode, 350},
      {Adapter::kEga, kVgaMode, kTextMode, 0},  {Adapter::kEga, kEgaMode, kEgaMode, 350},
      {Adapter::kNone, kVgaMode, kTextMode, 0}, {Adapter::kNone, kEgaMode, kTextMode, 0},
      {Adapter::kVga, 0x13, kTextMode, 0},
  };
  for (const Case& c : cases) {
    DisplayModel d(c.adapter);
    d.SetVideoMode(c.mode);
    EXPECT_EQ(d.VideoMode(), c.result_mode) << c.mode;
    EXPECT_EQ(d.Height(), c.height) << c.mode;
  }
}

TEST(DisplayModelTest, ByteStoresAndBackground) {
  DisplayModel d;
  d.SetVideoMode(kVgaMode);
  d.SetBackground(1);
  d.StoreByte(5 * kLineBytes + 4, 0xA5);
  const int want[8] = {15, 0, 15, 0, 0, 15, 0, 15};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(d.Pixel(32 + i, 5), want[i]) << i;
  EXPECT_EQ(d.Rgb(33, 5), 0x0000AAu);  // a 0 dot shows the background
  EXPECT_EQ(d.Rgb(32, 5), 0xFFFFFFu);
  d.StoreByte(kLineBytes * 480, 0xFF);  // off the screen: nothing changes
  d.StoreByte(0xFFFFFFFF, 0xFF);
  // A new mode clears the screen and the background.
  d.SetVideoMode(kEgaMode);
  EXPECT_EQ(d.Pixel(32, 5), 0);
  EXPECT_EQ(d.Rgb(32, 5), 0u);
}

TEST(DisplayModelTest, TextCellsReplaceWhatWasThere) {
  DisplayModel d(Adapter::kEga);
  d.SetVideoMode(kEgaMode);
  for (int i = 0; i < kLineBytes; ++i) d.StoreByte(14 * 2 * kLineBytes + i, 0xFF);  // row 3
  // Columns count from 1: A lands in 79, B in 80, and the block would need 81. Column 78 keeps its
  // stored dots, which match no character and read back as '?'.
  d.WriteText(79, 3, "AB\xDB", 14);  // the block character falls off the edge
  EXPECT_EQ(d.TextAt(78, 3, 3), "?AB");
  EXPECT_EQ(d.TextColourAt(79, 3), 14);
  d.WriteText(1, 26, "X", 14);  // below the last row
  d.WriteText(1, 25, "Glimra \xDB", 10);
  EXPECT_EQ(d.TextAt(1, 25, 9), "Glimra \xDB ");
}

}  // namespace
}  // namespace tv::glimra

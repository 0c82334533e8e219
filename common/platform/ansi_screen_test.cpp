/*
 * Tests the ANSI back end in two ways: RenderRow and VisualColumn are checked directly on a model
 * screen, and a whole session is written into a pipe and its bytes examined afterwards.
 */
#include "common/platform/ansi_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tv::platform {
namespace {

TEST(AnsiScreenTest, RendersAttributesAndShowsControlBytesSafely) {
  Screen screen(25);
  screen.SetAttr(kWhite);
  screen.Write("Tolvane");
  screen.SetAttr(kLightGrey);
  screen.Write(" v\x1b]0;x\a\x07\x01");
  int width = 0;
  EXPECT_EQ(RenderRow(screen, 1, false, &width), "\x1b[0;1mTolvane\x1b[0m v?]0;x?");
  // 7 for the name, 2 for " v", 1 for the escape, 4 for "]0;x" and 1 for the last control byte;
  // the two bells take no cells.
  EXPECT_EQ(width, 15);
}

TEST(AnsiScreenTest, ShowsUtf8TextOnlyOnAUtf8Terminal) {
  Screen screen(25);
  screen.Write("A\xE5\xA4\x87\xE5\xBF\x98.GB \xFF");  // a two-character name, a stray byte
  int width = 0;
  EXPECT_EQ(RenderRow(screen, 1, true, &width), "\x1b[0mA\xE5\xA4\x87\xE5\xBF\x98.GB ?");
  EXPECT_EQ(width, 1 + 4 + 4 + 1);
  // Seven cells precede it, but only 1 + 2 + 2 = 5 terminal columns.
  EXPECT_EQ(VisualColumn(screen, 1, 8, true), 6);  // the cell of "."
  EXPECT_EQ(RenderRow(screen, 1, false, &width), "\x1b[0mA??????.GB ?");
  EXPECT_EQ(VisualColumn(screen, 1, 8, false), 8);
}

TEST(AnsiScreenTest, ScrollsTheWindowInItsScrollRegionAndLeavesTheScreen) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  AnsiOptions options;
  options.coalesce = false;
  options.restore_on_signal = false;
  {
    Screen screen(25, MakeAnsiBackend(fds[1], options));
    screen.ClrScr();
    screen.Window(1, 4, 80, 24);
    // The window has 21 rows, so the last two line ends scroll it and leave the final text on row
    // 23.
    for (int i = 0; i < 22; ++i) screen.Write("line\r\n");
  }
  // Until the write end is closed, the read loop would wait instead of seeing the end.
  close(fds[1]);
  std::string out;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(fds[0]);
  EXPECT_NE(out.find("\x1b[4;24r\x1b[24;1H\x1b"
                     "D\x1b[r"),
            std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1049"), std::string::npos);  // no alternate screen
  // The end: attributes and scroll region reset, the cursor below the text.
  EXPECT_EQ(out.substr(out.size() - 9), "\x1b[23;1H\r\n");
  EXPECT_NE(out.rfind("\x1b[0m\x1b[r"), std::string::npos);
}

}  // namespace
}  // namespace tv::platform

#include "common/platform/plain_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tv::platform {
namespace {

// The plain back end writing into a pipe; Output() ends the screen and
// returns everything written.
class PlainScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    screen_ = std::make_unique<Screen>(25, MakePlainBackend(fds_[1]));
  }
  void TearDown() override { close(fds_[0]); }
  std::string Output() {
    screen_.reset();
    close(fds_[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }

  int fds_[2];
  std::unique_ptr<Screen> screen_;
};

TEST_F(PlainScreenTest, WritesEachFinishedLineOnceWithoutCursorCodes) {
  Screen& s = *screen_;
  s.SetAttr(kWhite);
  s.Write("Banner\r\n");
  s.GotoXY(1, 25);
  s.SetAttr(kLightGrey);
  s.Write("status line, never a finished line");
  s.Window(1, 4, 80, 24);
  s.Write("Printing A.GB (3 pages) - ");
  const int x = s.WhereX();
  for (int page = 1; page <= 3; ++page) {
    s.GotoXY(x, 1);
    s.Write("pg#=" + std::to_string(page) + "  ");
    s.ClrEol();
  }
  s.GotoXY(x - 4, 1);
  s.Write(" in 5 sec)");
  s.ClrEol();
  s.Write("\r\n");
  s.Write("name\x1b[2J\r\n");
  s.Write("unfinished");
  EXPECT_EQ(Output(), "Banner\nPrinting A.GB (3 pages in 5 sec)\nname?[2J\nunfinished\n");
}

TEST_F(PlainScreenTest, ShowsEachPromptWhenWaitingForAKey) {
  Screen& s = *screen_;
  s.Window(1, 4, 80, 24);
  s.Write("Printing A.GB (1 pages) - pg#=1");
  s.Window(1, 25, 80, 25);
  for (int attempt = 0; attempt < 2; ++attempt) {
    s.GotoXY(1, 1);
    s.Write("Printing error.  Press any key to retry, or ESC to abort...");
    s.AwaitingKey();
  }
  s.AwaitingKey();  // the same prompt, not written again: shown once
  s.GotoXY(1, 1);
  s.Write("To stop printing, press CTRL-BREAK...");
  s.Window(1, 4, 80, 24);
  s.GotoXY(32, 1);
  s.Write("\r\n*Aborted*\r\n");
  EXPECT_EQ(Output(),
            "Printing error.  Press any key to retry, or ESC to abort...\n"
            "Printing error.  Press any key to retry, or ESC to abort...\n"
            "Printing A.GB (1 pages) - pg#=1\n*Aborted*\n");
}

// Each finished line once: before, a start-up message on the row where the
// cursor ended was written again at the end, reading like a late error.
TEST_F(PlainScreenTest, AStartUpMessageIsNotWrittenAgainAtTheEnd) {
  Screen& s = *screen_;
  s.Write("Banner\r\n\r\n\r\n");
  s.Write("TOLVANE.CFG: line 3 unknown\r\n");
  s.Write("TOLVANE.CFG: line 5 unknown\r\n");
  s.Window(1, 4, 80, 24);  // the console window over the start-up messages
  s.GotoXY(1, 1);
  s.Write("Printing A.GB (1 pages in 0 sec)");
  s.ClrEol();
  s.Write("\r\n");  // the cursor is on the second message's row now
  EXPECT_EQ(Output(),
            "Banner\n\n\nTOLVANE.CFG: line 3 unknown\nTOLVANE.CFG: line 5 unknown\n"
            "Printing A.GB (1 pages in 0 sec)\n");
}

// Whole and as written: before, a line longer than the window came out as
// two lines, and a written trailing space was lost.
TEST_F(PlainScreenTest, LongLinesWholeAndTrailingSpacesKept) {
  Screen& s = *screen_;
  const std::string long_line = "Printing " + std::string(150, 'N') + ".GB (1 pages in 0 sec)";
  s.Write(long_line + "\r\n");
  s.Write("usage line with a trailing space \r\n");
  s.Write("then cleared    ");
  s.GotoXY(13, s.WhereY());
  s.ClrEol();
  s.Write("\r\n");
  EXPECT_EQ(Output(), long_line + "\nusage line with a trailing space \nthen cleared\n");
}

// A job line that reaches the window's edge and is then updated in place
// many times (the download countdown) comes out once, joined, with the
// text it ended with: before, every update that wrapped added a copy of the
// line to what the next line end wrote, so a log grew with each update.
// The pause prompt on that line shows what it says, not the line again.
TEST_F(PlainScreenTest, ALineUpdatedInPlaceAcrossTheEdgeIsWrittenOnce) {
  Screen& s = *screen_;
  s.Window(1, 4, 80, 24);
  for (int job = 0; job < 2; ++job) {
    const std::string head = "Printing " + std::string(44, 'N') + ".GB (3 pages) - ";
    s.Write(head);
    const int x = s.WhereX(), y = s.WhereY();
    for (int page = 1; page <= 3; ++page) {
      for (int left = 40; left >= 0; --left) {
        s.GotoXY(x, y);
        s.Write("pg#=" + std::to_string(page) + "  | " + std::to_string(left) + "  ");
      }
      s.GotoXY(x, y);
      s.Write("Press any key to continue...");
      s.ClrEol();
      s.AwaitingKey();
    }
    // The end: the cursor goes back to the line's first row.
    s.GotoXY(1, y);
    s.Write(head.substr(0, head.size() - 4) + " in 5 sec)");
    s.ClrEol();
    s.Write("\r\n");
  }
  const std::string done = "Printing " + std::string(44, 'N') + ".GB (3 pages in 5 sec)\n";
  const std::string prompts =
      "Press any key to continue...\nPress any key to continue...\n"
      "Press any key to continue...\n";
  EXPECT_EQ(Output(), prompts + done + prompts + done);
}

// A line longer than the window at its last row: the window scrolls while
// the line goes on, and the line still comes out whole.
TEST_F(PlainScreenTest, ALineThatWrapsAtTheWindowBottomStaysWhole) {
  Screen& s = *screen_;
  s.Window(1, 4, 80, 6);
  const std::string long_line = "Printing " + std::string(200, 'L') + ".GB";
  s.Write("one\r\ntwo\r\n" + long_line + "\r\nthree\r\n");
  EXPECT_EQ(Output(), "one\ntwo\n" + long_line + "\nthree\n");
}

}  // namespace
}  // namespace tv::platform

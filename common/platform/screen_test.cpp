/*
 * Exercises the screen model by writing text to it and reading back rows, attributes, the cursor
 * and the window. RowText, At and the window getters use screen coordinates, while GotoXY, WhereX
 * and WhereY are relative to the window, so tests that set a window mix the two. The last test
 * attaches a back end that turns calls into strings and compares the whole list, so the order of
 * the reports matters as much as their content.
 */
#include "common/platform/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::platform {
namespace {

// Records what a back end is told, to check that the model reports every
// change it makes.
class EventLog : public ScreenBackend {
 public:
  explicit EventLog(std::vector<std::string>& log) : log_(log) {}
  void Clear() override { log_.push_back("clear"); }
  void RowChanged(const Screen&, int row, int first, int last) override {
    log_.push_back("row " + std::to_string(row) + " " + std::to_string(first) + ".." +
                   std::to_string(last));
  }
  void Scrolled(const Screen&, int top, int bottom, int, int) override {
    log_.push_back("scroll " + std::to_string(top) + ".." + std::to_string(bottom));
  }
  // Cursor moves stay out of the log, so the expected list holds content changes alone.
  void CursorMoved(int, int) override {}
  // The row is read from the model during the call, so the log also proves that a finished row is
  // reported before a scroll moves it.
  void LineEnded(const Screen& screen, int row) override {
    log_.push_back("end " + std::to_string(row) + " " + screen.RowText(row));
  }
  void Finish(const Screen&) override { log_.push_back("finish"); }

 private:
  // Owned by the test and declared before the screen, because "finish" is still appended while the
  // screen is being destroyed.
  std::vector<std::string>& log_;
};

TEST(ScreenTest, CarriageReturnAndLineFeedMoveTheCursorSeparately) {
  Screen screen;
  // LF keeps the column: "abc" leaves the cursor in column 4, so "def" starts there on row 2. The
  // CR before the second LF brings "xy" back to column 1.
  screen.Write("abc\ndef\r\nxy");
  EXPECT_EQ(screen.RowText(1), "abc");
  EXPECT_EQ(screen.RowText(2), "   def");
  EXPECT_EQ(screen.RowText(3), "xy");
  EXPECT_EQ(screen.WhereX(), 3);
  EXPECT_EQ(screen.WhereY(), 3);
  screen.Write("\a");  // the bell writes nothing
  EXPECT_EQ(screen.RowText(3), "xy");
}

TEST(ScreenTest, WindowScrollsOnlyItsRows) {
  Screen screen(25);
  screen.GotoXY(1, 1);
  screen.Write("banner");
  screen.GotoXY(1, 25);
  screen.Write("status");
  screen.Window(1, 4, 80, 24);
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 1);
  for (int i = 1; i <= 22; ++i) screen.Write("line " + std::to_string(i) + "\r\n");
  // 22 line ends in a 21-row window: two scrolls.
  EXPECT_EQ(screen.RowText(4), "line 3");
  EXPECT_EQ(screen.RowText(23), "line 22");
  EXPECT_EQ(screen.RowText(24), "");
  EXPECT_EQ(screen.WhereY(), 21);
  EXPECT_EQ(screen.RowText(1), "banner");
  EXPECT_EQ(screen.RowText(25), "status");
}

TEST(ScreenTest, WrapsAtTheWindowEdgeAndScrollsAtItsBottom) {
  Screen screen(25);
  screen.Window(11, 4, 20, 5);  // 10 columns, 2 rows
  // 23 characters for 20 cells: 'j' fills the last cell, its wrap scrolls the digits away, and
  // "KLM" lands in columns 11 to 13, leaving the cursor in window column 4.
  screen.Write("0123456789abcdefghijKLM");
  EXPECT_EQ(screen.RowText(4), std::string(10, ' ') + "abcdefghij");
  EXPECT_EQ(screen.RowText(5), std::string(10, ' ') + "KLM");
  EXPECT_EQ(screen.WhereX(), 4);
  EXPECT_EQ(screen.WhereY(), 2);
}

TEST(ScreenTest, AFullRowMovesTheCursorToTheNextLine) {
  Screen screen(25);
  // The 80th character itself wraps, without waiting for an 81st.
  screen.Write(std::string(80, 'x'));
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 2);
}

TEST(ScreenTest, WriteClippedNeverScrollsAOneRowWindow) {
  Screen screen(25);
  screen.Window(1, 25, 80, 25);
  // 'Q' takes column 80 and the eight characters of "overflow" are dropped; a wrap here would
  // scroll the one-row window and lose the prompt.
  screen.WriteClipped(std::string(79, 'p') + "Q" + "overflow");
  EXPECT_EQ(screen.RowText(25), std::string(79, 'p') + "Q");
  EXPECT_EQ(screen.WhereX(), 80);
}

TEST(ScreenTest, ClrEolClearsToTheWindowEdgeWithTheCurrentAttribute) {
  Screen screen(25);
  screen.Write(std::string(80, 'x'));
  screen.Window(1, 1, 40, 25);
  screen.GotoXY(11, 1);
  screen.SetAttr(kWhite);
  screen.ClrEol();
  // Window columns 11 to 40 are cleared; columns 41 to 80 lie outside the window and keep their
  // text.
  EXPECT_EQ(screen.RowText(1), std::string(10, 'x') + std::string(30, ' ') + std::string(40, 'x'));
  EXPECT_EQ(screen.At(11, 1).attr, kWhite);
  EXPECT_EQ(screen.At(41, 1).attr, kLightGrey);
  EXPECT_EQ(screen.WhereX(), 11);
}

TEST(ScreenTest, CharactersCarryTheAttributeOfTheirWrite) {
  Screen screen(25);
  screen.SetAttr(kWhite);
  screen.Write("W");
  screen.SetAttr(kLightGrey);
  screen.Write("g");
  EXPECT_EQ(screen.At(1, 1).attr, kWhite);
  EXPECT_EQ(screen.At(2, 1).attr, kLightGrey);
  EXPECT_EQ(screen.At(3, 1).attr, kLightGrey);
}

TEST(ScreenTest, OutOfRangeWindowAndCursorAreIgnored) {
  Screen screen(25);
  screen.Window(1, 4, 80, 24);
  screen.GotoXY(5, 2);
  // Each of these windows breaks one rule: left below 1, right above 80, bottom above top. A
  // refused call must leave both the window and the cursor as they were.
  screen.Window(0, 1, 80, 25);
  screen.Window(1, 5, 81, 6);
  screen.Window(1, 10, 80, 9);
  // The window has 21 rows and 80 columns, so both positions are one step too far.
  screen.GotoXY(1, 22);
  screen.GotoXY(81, 1);
  EXPECT_EQ(screen.WindowTop(), 4);
  EXPECT_EQ(screen.WhereX(), 5);
  EXPECT_EQ(screen.WhereY(), 2);
}

TEST(ScreenTest, ModelsAtLeast24Rows) {
  EXPECT_EQ(Screen(10).Rows(), 24);
  EXPECT_EQ(Screen(50).Rows(), 50);
}

TEST(ScreenTest, ClrScrClearsTheWindowOnly) {
  Screen screen(25);
  for (int i = 0; i < 25; ++i) screen.Write("#\r\n");
  screen.Window(1, 4, 80, 24);
  screen.ClrScr();
  EXPECT_EQ(screen.RowText(3), "#");
  EXPECT_EQ(screen.RowText(4), "");
  EXPECT_EQ(screen.RowText(24), "");
  EXPECT_EQ(screen.RowText(25), "");  // the 25th line end scrolled it away
}

TEST(ScreenTest, TellsTheBackendOfRowsLineEndsAndScrolls) {
  std::vector<std::string> log;
  {
    // The inner scope destroys the screen before the comparison, which is what logs "finish"
    // without an explicit call.
    Screen screen(25, std::make_unique<EventLog>(log));
    screen.Window(1, 23, 80, 24);
    screen.Write("one\r\ntwo\r\nthree");
  }
  // A run of characters is reported as one range, ahead of its line end. The second LF falls on
  // the window's bottom row, so row 24 is scrolled and then used again for "three".
  const std::vector<std::string> expected = {"row 23 1..3", "end 23 one",    "row 24 1..3",
                                             "end 24 two",  "scroll 23..24", "row 24 1..5",
                                             "finish"};
  EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace tv::platform

#include "tolvane/core/paper_size.h"

#include <gtest/gtest.h>

#include "tolvane/core/reader_options.h"
#include "tolvane/core/setting_table.h"
#include "tolvane/core/settings.h"

namespace tv::tolvane {
namespace {

// PAPERSIZE fits the lines to the paper where they stand at what fitted
// the page before, in either orientation, and keeps a value set otherwise.
TEST(PaperSizeTest, LinesFitThePaperUnlessSetOtherwise) {
  const SettingDescriptor& paper = *SettingOfKey("PAPERSIZE");
  const struct {
    const char* name;
    int page_size, line_width;  // portrait
    int landscape_size, landscape_width;
  } cases[] = {
      {"LETTER", 44, 84, 32, 114},    {"A4", 47, 84, 30, 114}, {"LEGAL", 58, 84, 32, 114},
      {"EXECUTIVE", 41, 72, 26, 111}, {"A5", 30, 54, 19, 84},  {"B5", 38, 68, 24, 103},
      {"NONE", 44, 84, 32, 114},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrintSettings s;
    ASSERT_EQ(StoreChoice(paper, s, c.name), SetOutcome::kSet);
    EXPECT_EQ(s.PAGESIZE, c.page_size);
    EXPECT_EQ(s.LINEWIDTH, c.line_width);
    FitLinesToOrientation(s, Orientation::kLandscape);
    EXPECT_EQ(s.PAGESIZE, c.landscape_size);
    EXPECT_EQ(s.LINEWIDTH, c.landscape_width);
    // Back to the defaults with the paper and orientation unset.
    FitLinesToOrientation(s, Orientation::kPortrait);
    StoreChoice(paper, s, "none");
    EXPECT_EQ(s.PAGESIZE, PrintSettings{}.PAGESIZE);
    EXPECT_EQ(s.LINEWIDTH, PrintSettings{}.LINEWIDTH);
  }
  PrintSettings set;
  set.PAGESIZE = 40;
  StoreChoice(paper, set, "A5");
  EXPECT_EQ(set.PAGESIZE, 40);  // chosen, so kept
  EXPECT_EQ(set.LINEWIDTH, 54);
  EXPECT_EQ(StoreChoice(paper, set, "A3"), SetOutcome::kRefused);
  EXPECT_EQ(set.PAPERSIZE, PaperSize::kA5);
}

// How far a closing mark may hang past the line: what is left of the
// printer's page beside the text, two full-width marks at most.
TEST(PaperSize, HangRoomIsWhatThePageLeavesRightOfTheLine) {
  const struct {
    PaperSize paper;
    Orientation orientation;
    uint8_t line_width;
    uint8_t room;
  } cases[] = {
      {PaperSize::kUnset, Orientation::kPortrait, 84, 4},  // 150 dots
      {PaperSize::kA4, Orientation::kPortrait, 84, 3},     // 80 dots: one mark
      {PaperSize::kLetter, Orientation::kPortrait, 90, 0},
      {PaperSize::kLetter, Orientation::kLandscape, 114, 4},
      {PaperSize::kA5, Orientation::kPortrait, 54, 3},
      {PaperSize::kLetter, Orientation::kPortrait, 254, 0},
  };
  for (const auto& c : cases) {
    PrintSettings s;
    s.PAPERSIZE = c.paper;
    s.ORIENTATION = c.orientation;
    s.LINEWIDTH = c.line_width;
    EXPECT_EQ(HangRoomOf(s), c.room) << int(c.paper) << " " << int(c.line_width);
  }
}

}  // namespace
}  // namespace tv::tolvane

// The checks of each setting, the same from the configuration file and the
// command line.
#include "tolvane/driver/setting_rules.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(SettingRules, RangesCapsAndFallbacks) {
  struct Case {
    // The setter and the field it writes are held as pointers, so one loop can run every row. Only
    // setters that return an outcome and fill an 8-bit field fit here; the others have tests of
    // their own below.
    SetOutcome (*set)(PrintSettings&, int32_t);
    uint8_t PrintSettings::*field;
    int32_t value;
    SetOutcome outcome;
    uint8_t stored;  // what the setting holds after (the default when refused)
  };
  const Case cases[] = {
      {SetLineWidth, &PrintSettings::LINEWIDTH, 60, SetOutcome::kSet, 60},
      {SetLineWidth, &PrintSettings::LINEWIDTH, 255, SetOutcome::kSet, 254},  // capped
      {SetLineWidth, &PrintSettings::LINEWIDTH, 300, SetOutcome::kSet, 44},   // low 8 bits
      {SetLineWidth, &PrintSettings::LINEWIDTH, 0, SetOutcome::kRefused, 84},
      {SetLineWidth, &PrintSettings::LINEWIDTH, 256, SetOutcome::kRefused, 84},  // low 8 bits 0
      {SetPageSize, &PrintSettings::PAGESIZE, 255, SetOutcome::kSet, 255},
      {SetPageSize, &PrintSettings::PAGESIZE, 0, SetOutcome::kRefused, 44},
      {SetHpSoft, &PrintSettings::HPSOFT, 87, SetOutcome::kSet, 87},
      {SetHpSoft, &PrintSettings::HPSOFT, 200, SetOutcome::kSet, 87},  // capped
      {SetHpSoft, &PrintSettings::HPSOFT, 0, SetOutcome::kRefused, 8},
  };
  for (const Case& c : cases) {
    // Fresh settings for each row: a refused row can then expect the default (84, 44 or 8), and no
    // earlier row's value shows through.
    PrintSettings s;
    EXPECT_EQ(c.set(s, c.value), c.outcome) << c.value;
    EXPECT_EQ(s.*c.field, c.stored) << c.value;
  }
}

TEST(SettingRules, LineSpacingFallsBackTo48) {
  PrintSettings s;
  EXPECT_EQ(SetLineSpacing(s, 5.5), SetOutcome::kSet);
  EXPECT_EQ(s.LINESPACING, 5.5);
  for (std::optional<double> bad :
       {std::optional<double>{0.0}, std::optional<double>{-2.0}, std::optional<double>{}}) {
    // 6 is not the fallback, so the check below passes only if the setter itself stored 4.8, in
    // each round anew.
    s.LINESPACING = 6;
    EXPECT_EQ(SetLineSpacing(s, bad), SetOutcome::kReplaced);
    EXPECT_EQ(s.LINESPACING, 4.8);
  }
}

TEST(SettingRules, NumbersInTheBitsTheSettingHolds) {
  PrintSettings s;
  // 258 - 256 leaves 2; -1 has all bits set, so its low eight read 255; 70000 needs 17 bits and
  // keeps 4464 in the low 16.
  SetCopies(s, 258);
  SetLeftMargin(s, -1);
  SetTopMargin(s, 70000);
  EXPECT_EQ(s.COPIES, 2);
  EXPECT_EQ(s.LEFTMARGIN, 255);
  EXPECT_EQ(s.TOPMARGIN, 70000 - 65536);
  // The dollar sign marks hexadecimal: 1 * 16 + 15 = 31.
  EXPECT_EQ(NumberValue("$1F"), 31);
  EXPECT_EQ(NumberValue("x"), 0);
}

}  // namespace
}  // namespace tolvane

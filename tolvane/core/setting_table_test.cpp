// The rows of the settings table: what each does with a value, the same
// from every front end.
#include "tolvane/core/setting_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace tv::tolvane {
namespace {

// Checks the settings table through its lookups and store functions, so that a value gets the same
// treatment whichever front end supplies it. One test walks the rows for unique names and the
// accessors their type needs; the others fetch a row by key, store into a PrintSettings and
// compare both the outcome and what the record then holds. A refused value leaves the setting
// alone, while a replaced one writes the fallback.
const SettingDescriptor& Row(std::string_view key) {
  const SettingDescriptor* d = SettingOfKey(key);
  EXPECT_NE(d, nullptr) << key;
  return *d;
}

TEST(SettingTable, EveryRowIsFoundOnceAndCanBeStored) {
  std::set<std::string_view> keys, job_options;
  // A letter may serve two rows, one a flag and one not: HandleOption looks up 'P' both ways, for
  // the pause and for the page number's place. Uniqueness is therefore checked on the pair.
  std::set<std::pair<char, bool>> letters;
  for (const SettingDescriptor& d : SettingTable()) {
    if (!d.key.empty()) {
      EXPECT_TRUE(keys.insert(d.key).second) << d.key;
    }
    if (!d.job_option.empty()) {
      EXPECT_TRUE(job_options.insert(d.job_option).second) << d.key;
    }
    const bool flag = d.type == SettingType::kFlag;
    if (d.letter != 0) {
      EXPECT_TRUE(letters.insert({d.letter, flag}).second) << d.letter;
      // Compares addresses, so the lookup must hand back the table's own row, not a copy.
      EXPECT_EQ(SettingOfLetter(d.letter, flag), &d);
    }
    EXPECT_TRUE(!d.key.empty() || d.letter != 0 || !d.job_option.empty());
    switch (d.type) {
      case SettingType::kText:
        EXPECT_NE(d.text, nullptr) << d.key;
        break;
      case SettingType::kDecimal:
        EXPECT_TRUE(d.get_decimal && d.put_decimal) << d.key;
        break;
      case SettingType::kChoice:
        EXPECT_FALSE(d.choices.empty()) << d.key;
        // A choice needs the integer accessors as well as its list of names.
        [[fallthrough]];
      default:
        EXPECT_TRUE(d.get && d.put) << d.key;
    }
  }
  EXPECT_EQ(SettingOfKey("hpsoft"), SettingOfKey("HPSOFT"));
  // The key must match whole apart from case; a trailing tab is not trimmed.
  EXPECT_EQ(SettingOfKey("HPSOFT\t"), nullptr);
  EXPECT_EQ(SettingOfJobOption("tolvanesoftfonts"), SettingOfKey("HPSOFT"));
}

TEST(SettingTable, NumbersInTheirBitsRangesCapsAndFallbacks) {
  struct Case {
    std::string_view key;
    int64_t value;
    SetOutcome outcome;
    int64_t stored;  // what the setting holds after (its default when refused)
  };
  // The low bits are taken before the cap: 300 becomes 300 - 256 = 44, where capping first would
  // give 254. In the same way 256 becomes 0 and is refused, and COPIES 258 becomes 2.
  const Case cases[] = {
      {"LINEWIDTH", 60, SetOutcome::kSet, 60},
      {"LINEWIDTH", 255, SetOutcome::kSet, 254},  // capped
      {"LINEWIDTH", 300, SetOutcome::kSet, 44},   // low 8 bits
      {"LINEWIDTH", 0, SetOutcome::kRefused, 84},
      {"LINEWIDTH", 256, SetOutcome::kRefused, 84},  // low 8 bits are 0
      {"PAGESIZE", 255, SetOutcome::kSet, 255},
      {"PAGESIZE", 0, SetOutcome::kRefused, 44},
      {"HPSOFT", 87, SetOutcome::kSet, 87},
      {"HPSOFT", 200, SetOutcome::kSet, 87},
      {"HPSOFT", 0, SetOutcome::kRefused, 8},
      {"HZSIZE", 48, SetOutcome::kSet, 48},
      {"HZSIZE", 36, SetOutcome::kReplaced, 24},
      {"HZSIZE", 0, SetOutcome::kReplaced, 24},
      {"PAGEPOS", 6, SetOutcome::kSet, 6},
      {"PAGEPOS", 9, SetOutcome::kReplaced, 2},
      {"PAGEPOS", 0, SetOutcome::kReplaced, 2},
      {"STALLTIME", -5, SetOutcome::kRefused, 30},
      {"STALLTIME", 90000, SetOutcome::kSet, 86400},
      {"COPIES", 258, SetOutcome::kSet, 2},
      {"LEFTMARGIN", -1, SetOutcome::kSet, 255},
      {"TOPMARGIN", 70000, SetOutcome::kSet, 70000 - 65536},
      {"HZHEADER", -7, SetOutcome::kSet, -7},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, so a refused value must show the built-in default.
    PrintSettings s;
    const SettingDescriptor& d = Row(c.key);
    EXPECT_EQ(StoreNumber(d, s, c.value), c.outcome) << c.key << " " << c.value;
    EXPECT_EQ(d.get(s), c.stored) << c.key << " " << c.value;
  }
  EXPECT_EQ(NumberValue("$1F"), 31);
  // Text that is no number gives 0, which HandleSetting passes on to StoreNumber; for LINEWIDTH it
  // is then refused just as a typed 0 is.
  EXPECT_EQ(NumberValue("x"), 0);
}

TEST(SettingTable, LineSpacingFallsBackTo48) {
  const SettingDescriptor& d = Row("LINESPACING");
  PrintSettings s;
  EXPECT_EQ(StoreDecimal(d, s, 5.5), SetOutcome::kSet);
  EXPECT_EQ(s.LINESPACING, 5.5);
  for (std::optional<double> bad :
       {std::optional<double>{0.0}, std::optional<double>{-2.0}, std::optional<double>{}}) {
    // Moved off the default first, so that 4.8 can only come from the fallback.
    s.LINESPACING = 6;
    EXPECT_EQ(StoreDecimal(d, s, bad), SetOutcome::kReplaced);
    EXPECT_EQ(s.LINESPACING, 4.8);
  }
  EXPECT_EQ(ShownValue(d, s), "4.8");
}

TEST(SettingTable, ChoicesByNameWithAliasesAndBig5) {
  PrintSettings s;
  EXPECT_TRUE(SetEncodingByName(s, "BIG5"));
  EXPECT_TRUE(s.BIG5);
  EXPECT_EQ(ShownValue(Row("ENCODING"), s), "BIG5");
  EXPECT_TRUE(SetEncodingByName(s, "GBK"));  // an alias, not listed
  // Naming another encoding must clear BIG5, which would otherwise win over ENCODING.
  EXPECT_FALSE(s.BIG5);
  EXPECT_EQ(s.ENCODING, TextEncoding::kGb18030);
  EXPECT_FALSE(SetEncodingByName(s, "LATIN1"));
  EXPECT_EQ(s.ENCODING, TextEncoding::kGb18030);

  const SettingDescriptor& eviction = Row("EVICTION");
  EXPECT_EQ(StoreChoice(eviction, s, "FARTHEST"), SetOutcome::kSet);
  EXPECT_EQ(s.EVICTION, Eviction::kFarthest);
  // EVICTION stands at kFarthest here, so kQueue afterwards shows that the fallback was really
  // written.
  EXPECT_EQ(StoreChoice(eviction, s, "LRU"), SetOutcome::kReplaced);  // the queue order
  EXPECT_EQ(s.EVICTION, Eviction::kQueue);
}

TEST(SettingTable, RangesAsMessagesSayThem) {
  EXPECT_EQ(RangeText(Row("HPSOFT")), "1..87");
  EXPECT_EQ(JobRangeText(Row("HPSOFT")), "1 to 87");
  EXPECT_EQ(RangeText(Row("HZSIZE")), "24 or 48");
  EXPECT_EQ(RangeText(Row("LINESPACING")), "above 0");
  EXPECT_EQ(RangeText(Row("ENCODING")),
            "AUTO, GB, BIG5, UTF8, GB18030, UTF16, UTF16LE, UTF16BE, SJIS, EUCJP or EUCKR");
  EXPECT_EQ(JobRangeText(Row("EVICTION")), "Queue or Farthest");
}

}  // namespace
}  // namespace tv::tolvane

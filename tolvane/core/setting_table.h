// The settings a user can change, described once: one row for each, with
// its key in the configuration file, its option letter, its job option on
// the print server, what it holds (text, number, flag, decimal or a choice
// of names), the bits a number is taken in, its range and what becomes of
// a value outside it. The configuration file, the command line, the print
// server's filter and the printer application read values through these
// rows; each words its own messages from them.
//
// A new setting is a field of PrintSettings and a row of kSettingTable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tolvane/core/settings.h"

namespace tv::tolvane {

enum class SettingType : uint8_t { kText, kNumber, kFlag, kDecimal, kChoice };

// What becomes of a value outside a setting's range (or, for `unknown`, of
// a name that is none of its choices).
enum class Beyond : uint8_t {
  kStore,     // stored as it is (a number in the setting's bits)
  kCap,       // the nearer end of the range is stored
  kRefuse,    // nothing is stored: the setting keeps its value
  kFallback,  // the setting's fallback is stored instead
};

enum class SetOutcome : uint8_t {
  kSet,       // stored (capped to the range where the setting caps)
  kRefused,   // not stored: the setting keeps its value
  kReplaced,  // not usable: the setting's fallback was stored instead
};

struct SettingChoice {
  std::string_view name;  // matched ignoring case
  int64_t value;
  bool listed = true;  // named in messages (an alias is not)
};

struct SettingDescriptor {
  std::string_view key = {};         // in TOLVANE.CFG; empty: none
  char letter = 0;                   // the option letter, upper case; 0: none
  std::string_view job_option = {};  // the driver's own job option (PPD keyword); empty: none
  std::string_view what = {};        // the setting as option messages name it ("page size")
  std::string_view unit = {};        // what its numbers count in option messages ("lines")
  std::string_view job_what = {};    // what a refused job option is told it holds
  SettingType type = SettingType::kFlag;
  // A number is taken in its low `bits` (8, 16 or 32), then checked
  // against min..max; a decimal must lie above `min`. With `ends_only`,
  // min and max are the only values.
  int bits = 32;
  double min = 0;
  double max = 0;
  bool ends_only = false;
  Beyond below = Beyond::kStore;
  Beyond above = Beyond::kStore;
  Beyond unknown = Beyond::kRefuse;  // a choice's name that is none of them
  double fallback = 0;
  // A fallback stored in place of the value is reported, as a refusal is.
  bool tell_fallback = false;
  // A value that does not read as a number is refused (the setting keeps
  // its value) instead of counting as 0, where 0 means something of its
  // own (STALLTIME: wait for ever).
  bool unreadable_refused = false;
  std::span<const SettingChoice> choices = {};

  // The field: numbers, flags and choices as integers, decimals as
  // doubles, text as a string.
  int64_t (*get)(const PrintSettings&) = nullptr;
  void (*put)(PrintSettings&, int64_t) = nullptr;
  double (*get_decimal)(const PrintSettings&) = nullptr;
  void (*put_decimal)(PrintSettings&, double) = nullptr;
  std::string PrintSettings::*text = nullptr;
};

// Every row, in the order the configuration file documents them.
std::span<const SettingDescriptor> SettingTable();

// The row of a configuration key, an option letter with a value of its
// type, or a job option (each matched ignoring case); null when none.
const SettingDescriptor* SettingOfKey(std::string_view key);
const SettingDescriptor* SettingOfJobOption(std::string_view name);
// An option letter may stand for a flag ("/n+") and a number ("/n3") at
// once: `flag` chooses which.
const SettingDescriptor* SettingOfLetter(char letter, bool flag);

// A number as users type it (see tv::ParseInteger); what does not parse
// counts as 0.
int32_t NumberValue(std::string_view text);

// Stores a value into the setting by the row's rules and says what became
// of it.
SetOutcome StoreNumber(const SettingDescriptor& d, PrintSettings& s, int64_t value);
// Nothing (a value that does not parse) counts as 0.
SetOutcome StoreDecimal(const SettingDescriptor& d, PrintSettings& s, std::optional<double> value);
SetOutcome StoreChoice(const SettingDescriptor& d, PrintSettings& s, std::string_view name);
void StoreFlag(const SettingDescriptor& d, PrintSettings& s, bool on);
void StoreText(const SettingDescriptor& d, PrintSettings& s, std::string_view text);

// Whether the value lies in the row's range, as it comes (no bits cut):
// what a front end that refuses every value outside the range checks.
bool InRange(const SettingDescriptor& d, double value);
// The choice of this name, when there is one.
const SettingChoice* ChoiceNamed(const SettingDescriptor& d, std::string_view name);

// The range or the choices as messages give them: "1..87", "24 or 48",
// "above 0", "Queue or Farthest", "AUTO, GB, BIG5, UTF8 or GB18030".
std::string RangeText(const SettingDescriptor& d);
// The range as a job option's refusal says it: "1 to 87".
std::string JobRangeText(const SettingDescriptor& d);
// The setting's value as messages show it ("8", "4.8", a choice's name).
std::string ShownValue(const SettingDescriptor& d, const PrintSettings& s);

// The encoding named by an upper-cased value of ENCODING or "/e": AUTO;
// GB, GB2312 or HZ; BIG5 (BIG5 on); UTF8 or UTF-8; GB18030, GBK or CP936.
// Any other value changes nothing and gives false.
bool SetEncodingByName(PrintSettings& s, std::string_view name);

}  // namespace tv::tolvane

// One setter for each setting that both the configuration file and the
// command line set: each holds the checks of its setting (its range, its
// cap, its fallback) in this one place. A setter says what became of the
// value; each front end words its own message about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tolvane/core/settings.h"

namespace tolvane {

enum class SetOutcome {
  kSet,       // stored (capped to its range where the setting has a cap)
  kRefused,   // not stored: the setting keeps its value
  kReplaced,  // not usable: the setting's fallback was stored instead
};

// A number as users type it (see tv::ParseInteger); what does not parse
// counts as 0.
int32_t NumberValue(std::string_view text);

// Numbers are taken in the low bits the setting holds (8 or 16).
void SetCopies(PrintSettings& s, int32_t value);
void SetLeftMargin(PrintSettings& s, int32_t value);
void SetTopMargin(PrintSettings& s, int32_t value);
// 0 refused (a line of no room holds no character); 255 capped at 254.
SetOutcome SetLineWidth(PrintSettings& s, int32_t value);
// 0 refused (a page of no lines would never take a byte of the input).
SetOutcome SetPageSize(PrintSettings& s, int32_t value);
// 0 refused (no slot for a single character); above 87 capped at 87.
SetOutcome SetHpSoft(PrintSettings& s, int32_t value);
// Lines per inch above 0; anything else (the line-spacing command divides
// by it) is replaced by 4.8.
SetOutcome SetLineSpacing(PrintSettings& s, std::optional<double> lpi);

inline constexpr double kFallbackLineSpacing = 4.8;

}  // namespace tolvane

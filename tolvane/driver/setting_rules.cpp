/*
 * Each setter narrows the number to the bits of its field before any check, so the zero test and
 * the cap see the narrowed value: 256 becomes 0 and is refused, though it is above the cap. A
 * refusal returns before the store.
 */
#include "tolvane/driver/setting_rules.h"

#include "common/text_util.h"

namespace tolvane {
namespace {

// Going through unsigned keeps the low bits of a negative number too: -1 gives 255.
uint8_t Low8(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF); }
uint16_t Low16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF); }

}  // namespace

int32_t NumberValue(std::string_view text) { return tv::ParseInteger(text).value_or(0); }

void SetCopies(PrintSettings& s, int32_t value) { s.COPIES = Low8(value); }
void SetLeftMargin(PrintSettings& s, int32_t value) { s.LEFTMARGIN = Low8(value); }
void SetTopMargin(PrintSettings& s, int32_t value) { s.TOPMARGIN = Low16(value); }

SetOutcome SetLineWidth(PrintSettings& s, int32_t value) {
  const uint8_t width = Low8(value);
  if (width == 0) return SetOutcome::kRefused;
  s.LINEWIDTH = width > 254 ? 254 : width;
  return SetOutcome::kSet;
}

SetOutcome SetPageSize(PrintSettings& s, int32_t value) {
  const uint8_t lines = Low8(value);
  if (lines == 0) return SetOutcome::kRefused;
  s.PAGESIZE = lines;
  return SetOutcome::kSet;
}

SetOutcome SetHpSoft(PrintSettings& s, int32_t value) {
  const uint8_t fonts = Low8(value);
  if (fonts == 0) return SetOutcome::kRefused;
  s.HPSOFT = fonts > 87 ? 87 : fonts;
  return SetOutcome::kSet;
}

SetOutcome SetLineSpacing(PrintSettings& s, std::optional<double> lpi) {
  // The empty case is tested first, so the value is read only when present; a NaN fails the
  // comparison and also gets the fallback.
  if (lpi && *lpi > 0) {
    s.LINESPACING = *lpi;
    return SetOutcome::kSet;
  }
  s.LINESPACING = kFallbackLineSpacing;
  return SetOutcome::kReplaced;
}

}  // namespace tolvane

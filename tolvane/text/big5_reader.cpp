// ReadBig5Page: BIG5 text, every character converted while reading into the
// GbCode of the same character (or of its simplified form) through the
// Big5ToGbTable. "~" is an ordinary character here: HzMode is neither read
// nor changed, and HZSKIP has no effect, since the table holds no code of
// GB rows 10..15.
#include "tolvane/text/big5_table.h"
#include "tolvane/text/page_cursor.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane {
namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kFf = 0x0C;

// kRules: lines broken by the rules of Chinese text (LINEBREAK=RULES).
template <bool kRules>
void ReadPage(PageReadState& state) {
  PageCursor cursor(state);
  InputFile& in = *state.input;
  for (;;) {
    if (in.AtEnd() || cursor.PageFull()) return;
    const ItemStart at{kRules ? in.Offset() : 0, state.HzMode};
    const uint8_t b = in.ReadByte();
    if (IsBig5Lead(b)) {
      if (in.AtEnd()) return;  // b is dropped
      const uint8_t t = in.ReadByte();
      if (IsBig5Trail(t)) {
        const GbCode code = Big5ToGb(b, t);
        if (kRules && cursor.Before(GbBreakClass(code), 2, at)) return;
        if (cursor.AppendCode(code)) return;
      } else {
        if (kRules && cursor.Before(BreakClass::kAny, 2, at)) return;
        cursor.AppendUnknown();  // t goes with b
      }
    } else if (b >= 0x20 && b <= 0x7F) {
      if (kRules && cursor.Before(tv::unicode::AsciiBreakClass(b), 1, at)) return;
      cursor.Append(b);
    } else if (b == kFf) {
      if (kRules) cursor.Before(BreakClass::kAny, 0, at);
      return;
    } else if (b == kLf) {
      if (kRules && cursor.Before(BreakClass::kAny, 0, at)) return;
      cursor.NewLine();
    } else if (b == kTab) {
      if (kRules && cursor.Before(BreakClass::kAny, 1, at)) return;
      cursor.AppendTab();
    }
    // Anything else (CR, other control bytes, 0x80..0xA0, 0xFA..0xFF) is
    // dropped.
    cursor.EndItem<kRules>();
  }
}

}  // namespace

void ReadBig5Page(PageReadState& state) {
  if (state.options.line_break) {
    ReadPage<true>(state);
  } else {
    ReadPage<false>(state);
  }
}

}  // namespace tv::tolvane

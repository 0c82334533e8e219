// ReadBig5Page: BIG5 text, every character converted while reading into the
// GbCode of the same character (or of its simplified form) through the
// Big5ToGbTable. "~" is an ordinary character here: HzMode is neither read
// nor changed, and HZSKIP has no effect, since the table holds no code of
// GB rows 10..15.
#include "tolvane/text/big5_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tolvane/text/big5_table.h"
#include "tolvane/text/byte_runs.h"
#include "tolvane/text/page_cursor.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane {
namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kFf = 0x0C;
constexpr uint8_t kCr = 0x0D;

// The column of each trail byte in the BIG5-to-GB table, kNoColumn for a
// byte that is no trail byte.
constexpr uint8_t kNoColumn = 0xFF;
constexpr std::array<uint8_t, 256> kBig5Columns = [] {
  std::array<uint8_t, 256> columns{};
  for (int b = 0; b < 256; ++b) {
    const auto t = static_cast<uint8_t>(b);
    columns[t] = IsBig5Trail(t) ? static_cast<uint8_t>(Big5Column(t)) : kNoColumn;
  }
  return columns;
}();

// The fast path, without the break rules: BIG5 characters, runs of
// printable ASCII (up to eight bytes at a time, as far as the line's room
// allows), CR and LF, taken straight from the input buffer with the line
// and the list in registers, each as the rules below take it. It stops
// before any other item and where fewer than eight bytes are buffered.
// True when the page ends.
bool FastRun(PageCursor& cursor, InputFile& in) {
  const InputFile::Span span = in.Buffered();
  const uint8_t* p = span.begin;
  PageCursor::Run run = cursor.Take();
  uint8_t* data = run.data;
  ptrdiff_t len = run.len;
  ptrdiff_t count = run.count;
  const ptrdiff_t width = run.width;
  const ptrdiff_t limit = run.limit;
  GbCode* const codes = run.codes;
  uint16_t* const uses = run.uses;
  bool page_ends = false;
  while (span.end - p >= 8) {
    const uint64_t w = LoadBytes8(p);
    const auto b = static_cast<uint8_t>(w);
    if (b & 0x80) {
      const uint8_t column = kBig5Columns[static_cast<uint8_t>(w >> 8)];
      if (!IsBig5Lead(b) || column == kNoColumn) break;
      const uint8_t* const gb =
          &Big5ToGbTable[2 * (static_cast<size_t>(b - 0xA1) * tv::unicode::kBig5Trails + column)];
      const GbCode code = MakeGbCode(gb[0], gb[1]);
      std::memcpy(data + len, gb, 2);
      len += 2;
      p += 2;
      // Counts the use and lists a new code, as PageCursor::ListCode does.
      const ptrdiff_t index = static_cast<ptrdiff_t>(code) - PageCodeList::kLowestCode;
      const unsigned used = uses[index];
      uses[index] = static_cast<uint16_t>(used + 1);
      codes[count] = code;
      count += used == 0 ? 1 : 0;
      if (count >= limit) {
        page_ends = true;
        break;
      }
    } else {
      ptrdiff_t n = PrintableRun<false>(w);
      if (n == 0) {
        if (b == kCr) {
          ++p;
          continue;
        }
        if (b != kLf) break;
        ++p;
        uint8_t* const next = cursor.NextLine(static_cast<int>(len));
        len = 0;
        if (next == nullptr) break;
        data = next;
        continue;
      }
      // A line shorter than its width between items: the run stops where
      // it fills the line.
      n = std::min(n, width - len);
      std::memcpy(data + len, p, 8);
      len += n;
      p += n;
    }
    if (len >= width) {
      uint8_t* const next = cursor.NextLine(static_cast<int>(len));
      len = 0;
      if (next == nullptr) break;
      data = next;
    }
  }
  run.data = data;
  run.len = static_cast<int>(len);
  run.count = static_cast<int>(count);
  cursor.Put(run);
  in.Consume(static_cast<size_t>(p - span.begin));
  return page_ends;
}

// kFastPath: with the fast path between the items the rules take one at a
// time. kRules: lines broken by the rules of Chinese text
// (LINEBREAK=RULES).
template <bool kFastPath, bool kRules>
void ReadPage(PageReadState& state) {
  PageCursor cursor(state);
  InputFile& in = *state.input;
  for (;;) {
    if (in.AtEnd() || cursor.PageFull()) return;
    if (kFastPath && !kRules) {
      if (FastRun(cursor, in)) return;
      if (in.AtEnd() || cursor.PageFull()) return;
    }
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
    ReadPage<true, true>(state);
  } else {
    ReadPage<true, false>(state);
  }
}

void ReadBig5PageByRules(PageReadState& state) {
  if (state.options.line_break) {
    ReadPage<false, true>(state);
  } else {
    ReadPage<false, false>(state);
  }
}

}  // namespace tv::tolvane

// ReadGbHzPage: GB2312 text in 8-bit form (each byte of a Chinese character
// 0xA1..0xFE) and in HZ form (7-bit GB text between "~{" and "~}"), both
// accepted in one file.
#include "tolvane/text/gb_hz_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tolvane/text/byte_runs.h"
#include "tolvane/text/page_cursor.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane {
namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kFf = 0x0C;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kTilde = '~';

using tv::unicode::IsGbCellByte;
using tv::unicode::IsGbRowByte;

// Stores the pair (r, c), r being a row byte: "??" when HZSKIP drops its
// row or c is no cell byte, else the code. True when the page ends. With
// kRules, `at` is where the pair starts.
template <bool kRules>
inline bool StorePair(PageCursor& cursor, uint8_t r, uint8_t c, bool hzskip, ItemStart at) {
  if ((hzskip && IsSkippedRow(r)) || !IsGbCellByte(c)) {
    if (kRules && cursor.Before(BreakClass::kAny, 2, at)) return true;
    cursor.AppendUnknown();
    return false;
  }
  const GbCode code = MakeGbCode(r, c);
  if (kRules && cursor.Before(GbBreakClass(code), 2, at)) return true;
  return cursor.AppendCode(code);
}

// "~" in ASCII mode. True when the page ends. A "~" before a byte
// 0x80..0xFF is a character of its own: the byte after it is read again as
// the first byte of the next item, so a GB character there prints whole.
template <bool kRules>
inline bool HandleTilde(PageReadState& state, PageCursor& cursor, InputFile& in, ItemStart at) {
  if (in.AtEnd()) return true;  // the "~" is dropped
  uint8_t e = in.ReadByte();
  switch (e) {
    case kTilde:
      if (kRules && cursor.Before(BreakClass::kAny, 1, at)) return true;
      cursor.Append(kTilde);
      return false;
    case '{':
      state.HzMode = true;
      return false;
    case kLf:  // continuation line
      return false;
    case kCr:
      do {
        if (in.AtEnd()) return true;
        e = in.ReadByte();
      } while (e == kCr);
      if (e == kLf) return false;  // "~" CR LF: continuation line
      break;
    default:
      break;
  }
  if (kRules && cursor.Before(BreakClass::kAny, 1, at)) return true;
  cursor.Append(kTilde);
  if (e >= 0x80) {
    in.UnreadByte();
    return false;
  }
  return AppendAsciiByte<kRules>(cursor, e, {in.Offset() - 1, false});
}

// A byte of GB mode that is not a row byte. True when the page ends.
template <bool kRules>
inline bool HandleGbModeByte(PageReadState& state, PageCursor& cursor, InputFile& in, uint8_t b,
                             bool hzskip, ItemStart at) {
  switch (b) {
    case ' ':
      if (kRules && cursor.Before(BreakClass::kSpace, 1, at)) return true;
      cursor.Append(' ');
      return false;
    case kLf:
      if (kRules && cursor.Before(BreakClass::kAny, 0, at)) return true;
      cursor.NewLine();
      state.HzMode = false;
      return false;
    case kFf:
      if (kRules) cursor.Before(BreakClass::kAny, 0, at);
      return true;
    case kCr:
      return false;
    default:
      break;
  }
  if (in.AtEnd()) return true;  // b is dropped
  uint8_t c = in.ReadByte();
  if (b == kTilde && c == '}') {
    state.HzMode = false;
    return false;
  }
  const uint8_t r = static_cast<uint8_t>(b + 0x80);
  c = static_cast<uint8_t>(c + 0x80);
  if (!IsGbRowByte(r)) {
    if (kRules && cursor.Before(BreakClass::kAny, 2, at)) return true;
    cursor.AppendUnknown();
    return false;
  }
  return StorePair<kRules>(cursor, r, c, hzskip, at);
}

// How a run of the fast path ended.
enum class RunEnd {
  kOther,     // at an item it leaves to the slower paths, or near the buffer's end
  kPageEnds,  // the code limit was reached
  kPageFull,  // the page's last line was filled
};

// The fastest path, for ASCII mode without the break rules: 8-bit GB
// characters (four at a time where the line and the list have room for
// four), runs of printable ASCII other than "~" and DEL (up to eight bytes
// at a time, as far as the line's room allows), CR and LF, with the line
// and the list in registers. Each item is taken as the rules take it. It
// stops where fewer than eight bytes are left in [from, end), so that it
// may always load eight.
template <bool kHzSkip>
RunEnd AsciiModeRun(PageCursor& cursor, PageCursor::Run& run, const uint8_t*& from,
                    const uint8_t* end) {
  if (end - from < 8) return RunEnd::kOther;
  const uint8_t* const last = end - 8;
  const uint8_t* p = from;
  uint8_t* data = run.data;
  // Lengths and counts at the width of a pointer, to index with.
  ptrdiff_t len = run.len;
  ptrdiff_t count = run.count;
  const ptrdiff_t width = run.width;
  const ptrdiff_t limit = run.limit;
  GbCode* const codes = run.codes;
  uint16_t* const uses = run.uses;
  // Counts the use of the character `code` (its row byte high) and lists
  // it if it is new, as PageCursor::ListCode does.
  auto list = [&](uint64_t code) {
    const ptrdiff_t index = static_cast<ptrdiff_t>(code) - PageCodeList::kLowestCode;
    const unsigned used = uses[index];
    uses[index] = static_cast<uint16_t>(used + 1);
    codes[count] = GbCode(static_cast<uint16_t>(code));
    count += used == 0 ? 1 : 0;
  };
  // How many more characters may be taken at least before the line is
  // full or the list has room for only one more: taking n of them takes n
  // off both (the list's room goes down by n at most), a new line adds to
  // the line's room, and ASCII clears it. Worked out again at 0.
  ptrdiff_t room = 0;
  RunEnd result = RunEnd::kOther;
  while (p <= last) {
    const uint64_t w = LoadBytes8(p);
    if (w & 0x80) {
      ptrdiff_t n = LeadingGbCharacters(w);
      if (n == 0) break;
      if (kHzSkip) {
        if (IsSkippedRow(static_cast<uint8_t>(w))) break;
        n = 1;
      }
      if (room == 0) room = std::min((width - len + 1) >> 1, limit - count);
      n = std::min(n, room);
      room -= n;
      std::memcpy(data + len, p, 8);
      // The four codes, the first in the top bits.
      const uint64_t codes4 = __builtin_bswap64(w);
      list(codes4 >> 48);
      if (n > 1) {
        list((codes4 >> 32) & 0xFFFF);
        if (n > 2) {
          list((codes4 >> 16) & 0xFFFF);
          if (n > 3) list(codes4 & 0xFFFF);
        }
      }
      len += 2 * n;
      p += 2 * n;
      if (count >= limit) {
        result = RunEnd::kPageEnds;
        break;
      }
    } else {
      ptrdiff_t n = PrintableRun<true>(w);
      if (n == 0) {
        const uint8_t b = w & 0xFF;
        if (b == kCr) {
          ++p;
          continue;
        }
        if (b != kLf) break;
        ++p;
        uint8_t* const next = cursor.NextLine(static_cast<int>(len));
        len = 0;
        if (next == nullptr) {
          result = RunEnd::kPageFull;
          break;
        }
        data = next;
        continue;
      }
      // A line shorter than its width between items: the run stops where
      // it fills the line.
      n = std::min(n, width - len);
      std::memcpy(data + len, p, 8);
      len += n;
      p += n;
      room = 0;
    }
    if (len >= width) {
      uint8_t* const next = cursor.NextLine(static_cast<int>(len));
      len = 0;
      if (next == nullptr) {
        result = RunEnd::kPageFull;
        break;
      }
      data = next;
    }
  }
  from = p;
  run.data = data;
  run.len = static_cast<int>(len);
  run.count = static_cast<int>(count);
  return result;
}

// The fast path: runs of the common items, taken straight from the input
// buffer with the page's working state held in registers. Each item is
// handled exactly as the rules above handle it, the line-full rule
// included. In ASCII mode these are whole 8-bit GB characters, printable
// ASCII other than "~", "~~", "~{", TAB, CR, LF and FF; in GB mode whole
// characters in 8-bit or 7-bit form, space, "~}", CR, LF and FF. A run
// stops before any other item (a character of a row that HZSKIP drops
// included) and before the last buffered byte, which the rule-by-rule path
// then takes. True when the page ends.
template <bool kHzSkip, bool kRules>
bool FastRun(PageCursor& cursor, InputFile& in, bool& hz_mode) {
  const uint64_t base = kRules ? in.Offset() : 0;
  const InputFile::Span span = in.Buffered();
  const uint8_t* p = span.begin;
  PageCursor::Run run = cursor.Take();
  bool gb_mode = hz_mode;
  bool page_ends = false;
  // With kRules: the break rules before an item of `bytes` bytes at p.
  // True when the page ends before it.
  auto before = [&](BreakClass kind, int bytes) {
    return kRules &&
           cursor.Before(run, kind, bytes, {base + static_cast<uint64_t>(p - span.begin), gb_mode});
  };
  while (span.end - p >= 2) {
    if constexpr (!kRules) {
      if (!gb_mode) {
        const RunEnd ended = AsciiModeRun<kHzSkip>(cursor, run, p, span.end);
        if (ended == RunEnd::kPageEnds) {
          page_ends = true;
          break;
        }
        if (ended == RunEnd::kPageFull) break;
        if (span.end - p < 2) break;
      }
    }
    uint8_t r = p[0];
    uint8_t c = p[1];
    if (IsGbRowByte(r) && IsGbCellByte(c)) [[likely]] {
      // An 8-bit character, in either mode.
    } else if (!gb_mode) {
      if (r >= 0x20 && r <= 0x7F && r != kTilde) {
        if (before(tv::unicode::AsciiBreakClass(r), 1)) {
          page_ends = true;
          break;
        }
        run.data[run.len++] = r;
        ++p;
      } else if (r == kCr) {
        ++p;
        continue;
      } else if (r == kLf) {
        if (before(BreakClass::kAny, 0)) {
          page_ends = true;
          break;
        }
        ++p;
        cursor.NewLine(run);
        if (cursor.PageFull()) break;
        continue;
      } else if (r == kTab) {
        if (before(BreakClass::kAny, 1)) {
          page_ends = true;
          break;
        }
        ++p;
        run.AppendTab();
      } else if (r == kFf) {
        before(BreakClass::kAny, 0);
        ++p;
        page_ends = true;
        break;
      } else if (r == kTilde && c == '{') {
        p += 2;
        gb_mode = true;
        continue;
      } else if (r == kTilde && c == kTilde) {
        if (before(BreakClass::kAny, 1)) {
          page_ends = true;
          break;
        }
        p += 2;
        run.data[run.len++] = kTilde;
      } else {
        break;
      }
      if (cursor.EndItem<kRules>(run)) break;
      continue;
    } else if (r >= 0x21 && r <= 0x77 && c >= 0x21 && c <= 0x7E) {
      r = static_cast<uint8_t>(r + 0x80);  // a 7-bit character
      c = static_cast<uint8_t>(c + 0x80);
    } else {
      if (r == ' ') {
        if (before(BreakClass::kSpace, 1)) {
          page_ends = true;
          break;
        }
        run.data[run.len++] = r;
        ++p;
      } else if (r == kCr) {
        ++p;
        continue;
      } else if (r == kLf) {
        if (before(BreakClass::kAny, 0)) {
          page_ends = true;
          break;
        }
        ++p;
        gb_mode = false;
        cursor.NewLine(run);
        if (cursor.PageFull()) break;
        continue;
      } else if (r == kFf) {
        before(BreakClass::kAny, 0);
        ++p;
        page_ends = true;
        break;
      } else if (r == kTilde && c == '}') {
        p += 2;
        gb_mode = false;
        continue;
      } else {
        break;
      }
      if (cursor.EndItem<kRules>(run)) break;
      continue;
    }
    if (kHzSkip && IsSkippedRow(r)) break;
    const GbCode code = MakeGbCode(r, c);
    if (kRules && before(GbBreakClass(code), 2)) {
      page_ends = true;
      break;
    }
    run.Append2(r, c);
    p += 2;
    if (run.ListCode(code)) {
      page_ends = true;
      break;
    }
    if (cursor.EndItem<kRules>(run)) break;
  }
  cursor.Put(run);
  in.Consume(static_cast<size_t>(p - span.begin));
  hz_mode = gb_mode;
  return page_ends;
}

// The page read: the rules one item at a time, with the fast path taking
// the runs it knows between them. kRules: lines broken by the rules of
// Chinese text (LINEBREAK=RULES).
template <bool kFastPath, bool kRules>
void ReadPage(PageReadState& state) {
  PageCursor cursor(state);
  InputFile& in = *state.input;
  const bool hzskip = state.options.hz_skip;
  for (;;) {
    if (in.AtEnd() || cursor.PageFull()) return;
    if (kFastPath) {
      if (hzskip ? FastRun<true, kRules>(cursor, in, state.HzMode)
                 : FastRun<false, kRules>(cursor, in, state.HzMode)) {
        return;
      }
      if (in.AtEnd() || cursor.PageFull()) return;
    }
    const ItemStart at{kRules ? in.Offset() : 0, state.HzMode};
    const uint8_t b = in.ReadByte();
    bool page_ends;
    if (IsGbRowByte(b)) {
      if (in.AtEnd()) return;  // b is dropped
      page_ends = StorePair<kRules>(cursor, b, in.ReadByte(), hzskip, at);
    } else if (state.HzMode) {
      page_ends = HandleGbModeByte<kRules>(state, cursor, in, b, hzskip, at);
    } else if (b == kTilde) {
      page_ends = HandleTilde<kRules>(state, cursor, in, at);
    } else {
      page_ends = AppendAsciiByte<kRules>(cursor, b, at);
    }
    if (page_ends) return;
    cursor.EndItem<kRules>();
  }
}

}  // namespace

void ReadGbHzPage(PageReadState& state) {
  if (state.options.line_break) {
    ReadPage<true, true>(state);
  } else {
    ReadPage<true, false>(state);
  }
}

void ReadGbHzPageByRules(PageReadState& state) {
  if (state.options.line_break) {
    ReadPage<false, true>(state);
  } else {
    ReadPage<false, false>(state);
  }
}

}  // namespace tv::tolvane

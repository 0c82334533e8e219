// ReadGbHzPage: GB2312 text in 8-bit form (each byte of a Chinese character
// 0xA1..0xFE) and in HZ form (7-bit GB text between "~{" and "~}"), both
// accepted in one file.
#include "tolvane/text/gb_hz_reader.h"

#include "tolvane/text/page_cursor.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane {
namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kFf = 0x0C;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kTilde = '~';

constexpr bool IsRowByte(uint8_t b) { return b >= 0xA1 && b <= 0xF7; }
constexpr bool IsCellByte(uint8_t c) { return c >= 0xA1 && c <= 0xFE; }
constexpr bool IsSkippedRow(uint8_t r) { return r >= 0xAA && r <= 0xAF; }

// Stores the pair (r, c), r being a row byte: "??" when HZSKIP drops its
// row or c is no cell byte, else the code. True when the page ends.
inline bool StorePair(PageCursor& cursor, uint8_t r, uint8_t c, bool hzskip) {
  if ((hzskip && IsSkippedRow(r)) || !IsCellByte(c)) {
    cursor.AppendUnknown();
    return false;
  }
  return cursor.AppendCode(MakeGbCode(r, c));
}

// "~" in ASCII mode. True when the page ends. A "~" before a byte
// 0x80..0xFF is a character of its own: the byte after it is read again as
// the first byte of the next item, so a GB character there prints whole.
inline bool HandleTilde(PageReadState& state, PageCursor& cursor, InputFile& in) {
  if (in.AtEnd()) return true;  // the "~" is dropped
  uint8_t e = in.ReadByte();
  switch (e) {
    case kTilde:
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
  cursor.Append(kTilde);
  if (e >= 0x80) {
    in.UnreadByte();
    return false;
  }
  return AppendAsciiByte(cursor, e);
}

// A byte of GB mode that is not a row byte. True when the page ends.
inline bool HandleGbModeByte(PageReadState& state, PageCursor& cursor, InputFile& in, uint8_t b,
                             bool hzskip) {
  switch (b) {
    case ' ':
      cursor.Append(' ');
      return false;
    case kLf:
      cursor.NewLine();
      state.HzMode = false;
      return false;
    case kFf:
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
  if (!IsRowByte(r)) {
    cursor.AppendUnknown();
    return false;
  }
  return StorePair(cursor, r, c, hzskip);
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
template <bool kHzSkip>
bool FastRun(PageCursor& cursor, InputFile& in, bool& hz_mode) {
  const InputFile::Span span = in.Buffered();
  const uint8_t* p = span.begin;
  PageCursor::Run run = cursor.Take();
  bool gb_mode = hz_mode;
  bool page_ends = false;
  while (span.end - p >= 2) {
    uint8_t r = p[0];
    uint8_t c = p[1];
    if (IsRowByte(r) && IsCellByte(c)) [[likely]] {
      // An 8-bit character, in either mode.
    } else if (!gb_mode) {
      if (r >= 0x20 && r <= 0x7F && r != kTilde) {
        run.data[run.len++] = r;
        ++p;
      } else if (r == kCr) {
        ++p;
        continue;
      } else if (r == kLf) {
        ++p;
        cursor.NewLine(run);
        if (cursor.PageFull()) break;
        continue;
      } else if (r == kTab) {
        ++p;
        run.AppendTab();
      } else if (r == kFf) {
        ++p;
        page_ends = true;
        break;
      } else if (r == kTilde && c == '{') {
        p += 2;
        gb_mode = true;
        continue;
      } else if (r == kTilde && c == kTilde) {
        p += 2;
        run.data[run.len++] = kTilde;
      } else {
        break;
      }
      if (cursor.EndItem(run)) break;
      continue;
    } else if (r >= 0x21 && r <= 0x77 && c >= 0x21 && c <= 0x7E) {
      r = static_cast<uint8_t>(r + 0x80);  // a 7-bit character
      c = static_cast<uint8_t>(c + 0x80);
    } else {
      if (r == ' ') {
        run.data[run.len++] = r;
        ++p;
      } else if (r == kCr) {
        ++p;
        continue;
      } else if (r == kLf) {
        ++p;
        gb_mode = false;
        cursor.NewLine(run);
        if (cursor.PageFull()) break;
        continue;
      } else if (r == kFf) {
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
      if (cursor.EndItem(run)) break;
      continue;
    }
    if (kHzSkip && IsSkippedRow(r)) break;
    run.Append2(r, c);
    p += 2;
    if (run.ListCode(MakeGbCode(r, c))) {
      page_ends = true;
      break;
    }
    if (cursor.EndItem(run)) break;
  }
  cursor.Put(run);
  in.Consume(static_cast<size_t>(p - span.begin));
  hz_mode = gb_mode;
  return page_ends;
}

// The page read: the rules one item at a time, with the fast path taking
// the runs it knows between them.
template <bool kFastPath>
void ReadPage(PageReadState& state) {
  PageCursor cursor(state);
  InputFile& in = *state.input;
  const bool hzskip = state.options.hz_skip;
  for (;;) {
    if (in.AtEnd() || cursor.PageFull()) return;
    if (kFastPath) {
      if (hzskip ? FastRun<true>(cursor, in, state.HzMode)
                 : FastRun<false>(cursor, in, state.HzMode)) {
        return;
      }
      if (in.AtEnd() || cursor.PageFull()) return;
    }
    const uint8_t b = in.ReadByte();
    bool page_ends;
    if (IsRowByte(b)) {
      if (in.AtEnd()) return;  // b is dropped
      page_ends = StorePair(cursor, b, in.ReadByte(), hzskip);
    } else if (state.HzMode) {
      page_ends = HandleGbModeByte(state, cursor, in, b, hzskip);
    } else if (b == kTilde) {
      page_ends = HandleTilde(state, cursor, in);
    } else {
      page_ends = AppendAsciiByte(cursor, b);
    }
    if (page_ends) return;
    cursor.EndItem();
  }
}

}  // namespace

void ReadGbHzPage(PageReadState& state) { ReadPage<true>(state); }

void ReadGbHzPageByRules(PageReadState& state) { ReadPage<false>(state); }

}  // namespace tv::tolvane

#include "tolvane/text/unicode_reader.h"

#include <algorithm>
#include <cstring>

#include "common/unicode/big5.h"
#include "common/unicode/cjk.h"
#include "common/unicode/cjk_tables.h"
#include "common/unicode/gb18030.h"
#include "common/unicode/gb2312.h"
#include "common/unicode/unicode_tables.h"
#include "common/unicode/utf16.h"
#include "common/unicode/utf8.h"
#include "common/unicode/width.h"
#include "tolvane/text/byte_runs.h"
#include "tolvane/text/page_cursor.h"

namespace tv::tolvane {
namespace {

namespace uc = tv::unicode;

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kFf = 0x0C;
constexpr char32_t kWhiteSquareCharacter = 0x25A1;

// The address where a three-byte sequence that ends at `end` begins.
inline uintptr_t LastOfThree(const uint8_t* end) { return reinterpret_cast<uintptr_t>(end) - 3; }

// A codec: DecodeCommon (a fast decode of the common case, a character of
// kCommonLength bytes, or false),
// Decode and DecodeAtEnd (as DecodeUtf8 and DecodeUtf8AtEnd); Peek, the
// code of the ASCII character at p if there is one there (else 0x80 or
// more), and kAsciiStep, the bytes it takes; kAsciiBytes when every byte
// 00..7F is the ASCII character itself.
struct AsciiBytes {
  static constexpr bool kAsciiBytes = true;
  static constexpr int kCommonLength = 2;
  static constexpr int kAsciiStep = 1;
  static uint32_t Peek(const uint8_t* p, const uint8_t*) { return *p; }
};
struct Utf8 : AsciiBytes {
  static constexpr int kCommonLength = 3;
  // The common case: a whole three-byte sequence of E1..EC or EE..EF (no
  // overlong form, no surrogate possible), most of CJK text. False for
  // anything else, which Decode takes. `last` is the address of the end
  // less 3 (LastOfThree): the three bytes are there when p is at most it.
  static bool DecodeCommon(const uint8_t* p, uintptr_t last, char32_t& c) {
    if (reinterpret_cast<uintptr_t>(p) > last) return false;
    const uint32_t b = p[0];
    // Continuation bytes are 0x80..0xBF: with the top bit flipped, below 0x40.
    const uint32_t c1 = p[1] ^ 0x80u;
    const uint32_t c2 = p[2] ^ 0x80u;
    if ((c1 | c2) >= 0x40 || b - 0xE1 > 0x0E || b == 0xED) return false;
    c = static_cast<char32_t>((b & 0x0F) << 12 | c1 << 6 | c2);
    return true;
  }
  static uc::Decoded Decode(const uint8_t* p, const uint8_t* end) {
    char32_t c;
    if (DecodeCommon(p, LastOfThree(end), c)) return {c, 3, true};
    return uc::DecodeUtf8(p, end);
  }
  static uc::Decoded DecodeAtEnd(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeUtf8AtEnd(p, end);
  }
};
struct Big5 : AsciiBytes {
  static bool DecodeCommon(const uint8_t*, uintptr_t, char32_t&) { return false; }
  static uc::Decoded Decode(const uint8_t* p, const uint8_t* end) { return uc::DecodeBig5(p, end); }
  static uc::Decoded DecodeAtEnd(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeBig5AtEnd(p, end);
  }
};
struct Gb18030 : AsciiBytes {
  // A two-byte code.
  static bool DecodeCommon(const uint8_t* p, uintptr_t last, char32_t& c) {
    if (reinterpret_cast<uintptr_t>(p) > last) return false;
    const uint32_t b = p[0] - 0x81u;
    const uint32_t t = p[1];
    if (b > 0xFE - 0x81 || t < 0x40 || t == 0x7F || t == 0xFF) return false;
    c = uc::tables::kGb18030TwoByte[b * uc::tables::kGb18030Trails +
                                    (t < 0x7F ? t - 0x40 : t - 0x41)];
    return c != 0;
  }
  static uc::Decoded Decode(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeGb18030(p, end);
  }
  static uc::Decoded DecodeAtEnd(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeGb18030AtEnd(p, end);
  }
};

// The table codecs of Japanese and Korean text. DecodeCommon takes a
// two-byte code that the table gives a character.
inline bool Fits(const uint8_t* p, uintptr_t last) {
  return reinterpret_cast<uintptr_t>(p) <= last;
}
struct ShiftJis : AsciiBytes {
  static bool DecodeCommon(const uint8_t* p, uintptr_t last, char32_t& c) {
    if (!Fits(p, last)) return false;
    const uint32_t b = p[0];
    const uint32_t t = p[1];
    if (!((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) || t < 0x40 || t == 0x7F ||
        t > 0xFC) {
      return false;
    }
    c = uc::tables::kShiftJis[(b - 0x81) * uc::tables::kShiftJisTrails + (t - 0x40)];
    return c != 0;
  }
  static uc::Decoded Decode(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeShiftJis(p, end);
  }
  static uc::Decoded DecodeAtEnd(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeShiftJisAtEnd(p, end);
  }
};
struct EucJp : AsciiBytes {
  static bool DecodeCommon(const uint8_t* p, uintptr_t last, char32_t& c) {
    if (!Fits(p, last)) return false;
    const uint32_t r = p[0] - 0xA1u;
    const uint32_t k = p[1] - 0xA1u;
    if (r >= 94 || k >= 94) return false;
    c = uc::tables::kJisX0208[r * 94 + k];
    return c != 0;
  }
  static uc::Decoded Decode(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeEucJp(p, end);
  }
  static uc::Decoded DecodeAtEnd(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeEucJpAtEnd(p, end);
  }
};
struct EucKr : AsciiBytes {
  static bool DecodeCommon(const uint8_t* p, uintptr_t last, char32_t& c) {
    if (!Fits(p, last)) return false;
    const uint32_t b = p[0];
    const uint32_t t = p[1];
    if (b < 0x81 || b > 0xFE || t < 0x41 || t > 0xFE) return false;
    c = uc::tables::kCp949[(b - 0x81) * uc::tables::kCp949Trails + (t - 0x41)];
    return c != 0;  // the table is empty where the trail byte goes on no code
  }
  static uc::Decoded Decode(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeEucKr(p, end);
  }
  static uc::Decoded DecodeAtEnd(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeEucKrAtEnd(p, end);
  }
};

template <bool kBigEndian>
struct Utf16 {
  static constexpr bool kAsciiBytes = false;
  static constexpr int kCommonLength = 2;
  static constexpr int kAsciiStep = 2;
  static uint32_t Peek(const uint8_t* p, const uint8_t* end) {
    if (end - p < 2) return 0xFFFF;
    return kBigEndian ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
  }
  // A unit outside the surrogates.
  static bool DecodeCommon(const uint8_t* p, uintptr_t last, char32_t& c) {
    if (reinterpret_cast<uintptr_t>(p) > last) return false;
    const uint32_t unit = kBigEndian ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
    if (unit - 0xD800u < 0x800u) return false;
    c = unit;
    return true;
  }
  static uc::Decoded Decode(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeUtf16<kBigEndian>(p, end);
  }
  static uc::Decoded DecodeAtEnd(const uint8_t* p, const uint8_t* end) {
    return uc::DecodeUtf16AtEnd<kBigEndian>(p, end);
  }
};

// A character beyond ASCII, with a GB2312 font file. True when the page
// ends. With kRules, `at` is where the character starts.
template <bool kRules>
inline bool PutWithGbFont(PageCursor& cursor, PageCodeList& list, char32_t c, bool hzskip,
                          ItemStart at) {
  GbCode gb{uc::UnicodeToGb2312(c)};
  if (gb == 0 || (hzskip && IsSkippedRow(GbRowByte(gb)))) {
    const char32_t stand_in = uc::GbStandIn(c);
    if (stand_in != 0 && stand_in < 0x80) {
      if (kRules && cursor.Before(uc::AsciiBreakClass(static_cast<uint8_t>(stand_in)), 1, at)) {
        return true;
      }
      cursor.Append(static_cast<uint8_t>(stand_in));
      return false;
    }
    gb = GbCode(stand_in != 0 ? uc::UnicodeToGb2312(stand_in) : 0);
    if (gb == 0 || (hzskip && IsSkippedRow(GbRowByte(gb)))) {
      if (uc::DisplayWidth(c) == 0) return false;
      if (kRules && cursor.Before(BreakClass::kAny, 2, at)) return true;
      ++list.not_in_font;
      return cursor.AppendCode(kWhiteSquare);
    }
  }
  if (kRules && cursor.Before(GbBreakClass(gb), 2, at)) return true;
  return cursor.AppendCode(gb);
}

// The PageRef of a glyph that the page has not used yet: the list's
// position `count`, where its key goes.
[[gnu::always_inline]] inline PageRef GiveRef(PageCodeList& list, UnicodeReadState& u, GlyphKey key,
                                              int count) {
  const PageRef ref = PageRef::AtPosition(count);
  list.SetRefKey(count, key);
  u.ref_of[key].ref = ref;
  u.referenced.push_back(key);
  return ref;
}

// Appends the PageRef of a glyph, listing it when it is the page's first
// use. True when the page ends.
inline bool AppendGlyph(PageCursor& cursor, PageCodeList& list, UnicodeReadState& u, GlyphKey key) {
  PageRef ref = u.ref_of[key].ref;
  const bool fresh = ref.empty();
  if (fresh) ref = GiveRef(list, u, key, list.count);
  ++u.ref_of[key].uses;
  cursor.Append2(ref.FirstByte(), ref.SecondByte());
  return fresh && cursor.ListFreshRef();
}

// A character beyond ASCII, with a Unicode font file. True when the page
// ends. With kRules, `at` is where the character starts.
template <bool kRules>
inline bool PutWithUnicodeFont(PageCursor& cursor, PageCodeList& list, UnicodeReadState& u,
                               char32_t c, ItemStart at) {
  GlyphKey key = u.glyphs->Find(c);
  char32_t shown = c;
  if (key == kNoGlyph) {
    const char32_t stand_in = uc::GbStandIn(c);
    if (stand_in != 0 && stand_in < 0x80) {
      if (kRules && cursor.Before(uc::AsciiBreakClass(static_cast<uint8_t>(stand_in)), 1, at)) {
        return true;
      }
      cursor.Append(static_cast<uint8_t>(stand_in));
      return false;
    }
    shown = stand_in;
    key = stand_in != 0 ? u.glyphs->Find(stand_in) : kNoGlyph;
    if (key == kNoGlyph) {
      if (uc::DisplayWidth(c) == 0) return false;
      if (kRules && cursor.Before(BreakClass::kAny, 2, at)) return true;
      ++list.not_in_font;
      key = u.glyphs->Find(kWhiteSquareCharacter);
      if (key == kNoGlyph) {
        cursor.AppendUnknown();
        return false;
      }
      return AppendGlyph(cursor, list, u, key);
    }
  }
  if (kRules && cursor.Before(uc::BreakClassOf(shown), 2, at)) return true;
  return AppendGlyph(cursor, list, u, key);
}

// Makes the glyph tables of a Unicode font file ready for a page: forgets
// the glyphs of the page before.
void BeginGlyphPage(PageCodeList& list, UnicodeReadState& u) {
  if (u.ref_of.size() != u.glyphs->glyph_count()) {
    u.ref_of.Assign(u.glyphs->glyph_count());
  } else {
    for (GlyphKey key : u.referenced) u.ref_of[key] = {};
  }
  u.referenced.clear();
  list.MakeRefRoom();
}

// The fast path: runs of the common items taken straight from the input
// buffer with the page's working state in registers (see PageCursor::Run):
// printable ASCII, LF, CR, TAB, FF, and whole characters that have a glyph
// of their own. It stops before anything else (an invalid or cut
// sequence, a character without its own glyph, SUB), which the item by
// item path then takes, each item handled exactly as that path handles
// it. Returns the bytes taken; `page_ends` is set at FF or at the code
// limit.
template <class Codec, bool kUnicodeFont, bool kRules>
size_t FastRun(PageCursor& cursor, PageCodeList& list, UnicodeReadState& u, const uint8_t* begin,
               const uint8_t* end, bool hzskip, bool& page_ends, ItemStart at_begin) {
  const uint8_t* p = begin;
  const uintptr_t last3 = LastOfThree(end);
  PageCursor::Run run = cursor.Take();
  // Held here, not reloaded after each byte the run stores.
  UnicodeGlyphMap* const glyphs = u.glyphs;
  UnicodeReadState::GlyphOnPage* const ref_of = kUnicodeFont ? u.ref_of.data() : nullptr;
  constexpr int kStep = Codec::kAsciiStep;
  // With kRules: the break rules before an item of `bytes` bytes at p.
  // True when the page ends before it.
  auto before = [&](BreakClass kind, int bytes) {
    return kRules &&
           cursor.Before(run, kind, bytes,
                         {at_begin.offset + static_cast<uint64_t>(p - begin), at_begin.hz});
  };
  while (p < end) {
    const uint32_t b = Codec::Peek(p, end);
    if (b < 0x80) {
      if (b >= 0x20) {
        if (before(uc::AsciiBreakClass(static_cast<uint8_t>(b)), 1)) {
          page_ends = true;
          break;
        }
        if (Codec::kAsciiBytes && !kRules && end - p >= 8) {
          // A run of printable ASCII, up to eight bytes at a time: it
          // stops where it fills the line (shorter than its width between
          // items).
          const int n = std::min(PrintableRun<false>(LoadBytes8(p)), run.width - run.len);
          std::memcpy(run.data + run.len, p, 8);
          run.len += n;
          p += n;
        } else {
          run.data[run.len++] = static_cast<uint8_t>(b);
          p += kStep;
        }
      } else if (b == kLf) {
        if (before(BreakClass::kAny, 0)) {
          page_ends = true;
          break;
        }
        p += kStep;
        cursor.NewLine(run);
        if (cursor.PageFull()) break;
        continue;
      } else if (b == 0x0D) {
        p += kStep;
        continue;
      } else if (b == kTab) {
        if (before(BreakClass::kAny, 1)) {
          page_ends = true;
          break;
        }
        p += kStep;
        run.AppendTab();
      } else if (b == kFf) {
        before(BreakClass::kAny, 0);
        p += kStep;
        page_ends = true;
        break;
      } else {
        break;
      }
    } else {
      char32_t c;
      int length = Codec::kCommonLength;
      if (!Codec::DecodeCommon(p, last3, c)) {
        const uc::Decoded d = Codec::Decode(p, end);
        if (d.length == 0 || !d.valid) break;
        c = d.code;
        length = d.length;
      }
      if constexpr (kUnicodeFont) {
        const GlyphKey key = glyphs->Find(c);
        if (key == kNoGlyph) break;
        if (kRules && before(uc::BreakClassOf(c), 2)) {
          page_ends = true;
          break;
        }
        PageRef ref = ref_of[key].ref;
        const bool fresh = ref.empty();
        if (fresh) ref = GiveRef(list, u, key, run.count);
        ++ref_of[key].uses;
        p += length;
        run.Append2(ref.FirstByte(), ref.SecondByte());
        if (fresh && run.ListFreshRef()) {
          page_ends = true;
          break;
        }
      } else {
        const GbCode code{uc::UnicodeToGb2312(c)};
        if (code == 0 || (hzskip && IsSkippedRow(GbRowByte(code)))) break;
        if (kRules && before(GbBreakClass(code), 2)) {
          page_ends = true;
          break;
        }
        p += length;
        run.Append2(GbRowByte(code), GbCellByte(code));
        if (run.ListCode(code)) {
          page_ends = true;
          break;
        }
      }
    }
    if (cursor.EndItem<kRules>(run)) break;
  }
  cursor.Put(run);
  return static_cast<size_t>(p - begin);
}

// kFastPath false: every item by the rules, one at a time (the twin the
// tests and the fuzz target hold the fast path against). kRules: lines
// broken by the rules of Chinese text (LINEBREAK=RULES).
template <class Codec, bool kUnicodeFont, bool kFastPath, bool kRules>
void ReadPage(PageReadState& state) {
  UnicodeReadState& u = state.unicode;
  PageCodeList& list = *state.list;
  if constexpr (kUnicodeFont) BeginGlyphPage(list, u);
  PageCursor cursor(state);
  list.glyph_refs = kUnicodeFont;
  InputFile& in = *state.input;
  const bool hzskip = state.options.hz_skip;
  if (u.pending_count > 0 && u.pending_offset != in.Offset()) u.pending_count = 0;  // rewound

  // One decoded item, starting in the input at `offset` (`cut_by_the_end`:
  // a sequence the end of the input cut short). True when the page ends.
  auto put = [&](const uc::Decoded& d, uint64_t offset, bool cut_by_the_end = false) {
    const ItemStart at{offset, state.HzMode};
    if (!d.valid) {
      if (kRules && cursor.Before(BreakClass::kAny, 2, at)) return true;
      if (!cut_by_the_end) ++u.invalid_sequences;
      cursor.AppendUnknown();
      return false;
    }
    if (d.code < 0x80) return AppendAsciiByte<kRules>(cursor, static_cast<uint8_t>(d.code), at);
    if constexpr (kUnicodeFont) {
      return PutWithUnicodeFont<kRules>(cursor, list, u, d.code, at);
    } else {
      return PutWithGbFont<kRules>(cursor, list, d.code, hzskip, at);
    }
  };

  for (;;) {
    if (cursor.PageFull()) return;
    if (u.pending_count > 0) {
      // The bytes of a sequence that the end of a buffer cut: completed
      // from the input byte by byte, only as far as the sequence needs.
      const uint64_t start = in.Offset() - static_cast<uint64_t>(u.pending_count);
      uc::Decoded d = Codec::Decode(u.pending, u.pending + u.pending_count);
      while (d.length == 0 && u.pending_count < 4 && !in.AtEnd()) {
        u.pending[u.pending_count++] = in.ReadByte();
        d = Codec::Decode(u.pending, u.pending + u.pending_count);
      }
      const bool cut_by_the_end = d.length == 0;
      if (cut_by_the_end) d = Codec::DecodeAtEnd(u.pending, u.pending + u.pending_count);
      std::copy(u.pending + d.length, u.pending + u.pending_count, u.pending);
      u.pending_count -= d.length;
      u.pending_offset = in.Offset();
      if (put(d, start, cut_by_the_end)) return;
      cursor.EndItem<kRules>();
      continue;
    }
    if (in.AtEnd()) return;
    const InputFile::Span span = in.Buffered();
    bool page_ends = false;
    if constexpr (kFastPath) {
      const size_t fast =
          FastRun<Codec, kUnicodeFont, kRules>(cursor, list, u, span.begin, span.end, hzskip,
                                               page_ends, {kRules ? in.Offset() : 0, state.HzMode});
      if (fast > 0 || page_ends) {
        in.Consume(fast);
        if (page_ends) return;
        continue;
      }
    }
    // One item the fast path does not take.
    const uint8_t* p = span.begin;
    const uint8_t b = *p;
    if (Codec::kAsciiBytes && b < 0x80) {
      if (b == kSub) return;  // the input ends here
      ++p;
      page_ends = AppendAsciiByte<kRules>(cursor, b, {in.Offset(), state.HzMode});
    } else {
      const uc::Decoded d = Codec::Decode(p, span.end);
      if (d.length == 0) {  // cut by the end of the buffer: held back
        u.pending_count = static_cast<int>(span.end - p);
        std::copy(p, span.end, u.pending);
        p = span.end;
      } else if (!Codec::kAsciiBytes && d.valid && d.code == kSub) {
        // The SUB character ends the text: the rest is never read.
        in.Consume(static_cast<size_t>(span.end - span.begin));
        while (!in.AtEnd()) {
          const InputFile::Span rest = in.Buffered();
          in.Consume(static_cast<size_t>(rest.end - rest.begin));
        }
        return;
      } else {
        // A sequence that SUB, where the input ends, cuts short.
        const bool cut_by_the_end = Codec::kAsciiBytes && !d.valid && p + d.length < span.end &&
                                    p[d.length] == kSub &&
                                    Codec::Decode(p, p + d.length).length == 0;
        p += d.length;
        page_ends = put(d, in.Offset(), cut_by_the_end);
      }
    }
    in.Consume(static_cast<size_t>(p - span.begin));
    u.pending_offset = in.Offset();
    if (page_ends) return;
    if (u.pending_count == 0) cursor.EndItem<kRules>();
  }
}

template <class Codec, bool kUnicodeFont, bool kFastPath = true>
void ReadPageWith(PageReadState& state) {
  if (state.options.line_break) {
    ReadPage<Codec, kUnicodeFont, kFastPath, true>(state);
  } else {
    ReadPage<Codec, kUnicodeFont, kFastPath, false>(state);
  }
}

// A codec whose bytes are not ASCII characters (UTF-16) takes a SUB byte
// as text, not as the end of the input.
template <class Codec, bool kFastPath = true>
void ReadUnicodePage(PageReadState& state) {
  if constexpr (!Codec::kAsciiBytes) state.input->SetSubEndsInput(false);
  if (state.unicode.glyphs != nullptr) {
    ReadPageWith<Codec, true, kFastPath>(state);
  } else {
    ReadPageWith<Codec, false, kFastPath>(state);
  }
}

template <bool kFastPath>
void ReadUtf16PageWith(PageReadState& state) {
  InputFile& in = *state.input;
  in.SetSubEndsInput(false);
  if (in.Offset() == 0 && !in.AtEnd()) {
    const InputFile::Span span = in.Buffered();
    state.unicode.utf16_big_endian =
        span.end - span.begin >= 2 && span.begin[0] == 0xFE && span.begin[1] == 0xFF;
  }
  if (state.unicode.utf16_big_endian) {
    ReadUnicodePage<Utf16<true>, kFastPath>(state);
  } else {
    ReadUnicodePage<Utf16<false>, kFastPath>(state);
  }
}

template <bool kFastPath>
void ReadBig5UnicodePageWith(PageReadState& state) {
  if (state.unicode.glyphs != nullptr) {
    ReadPageWith<Big5, true, kFastPath>(state);
  } else {
    ReadBig5Page(state);
  }
}

}  // namespace

PageReader UnicodeReaderByRules(PageReader reader) {
  if (reader == ReadUtf8Page) return ReadUnicodePage<Utf8, false>;
  if (reader == ReadGb18030Page) return ReadUnicodePage<Gb18030, false>;
  if (reader == ReadShiftJisPage) return ReadUnicodePage<ShiftJis, false>;
  if (reader == ReadEucJpPage) return ReadUnicodePage<EucJp, false>;
  if (reader == ReadEucKrPage) return ReadUnicodePage<EucKr, false>;
  if (reader == ReadUtf16LePage) return ReadUnicodePage<Utf16<false>, false>;
  if (reader == ReadUtf16BePage) return ReadUnicodePage<Utf16<true>, false>;
  if (reader == ReadUtf16Page) return ReadUtf16PageWith<false>;
  if (reader == ReadBig5UnicodePage) return ReadBig5UnicodePageWith<false>;
  return nullptr;
}

void ReadUtf8Page(PageReadState& state) { ReadUnicodePage<Utf8>(state); }
void ReadShiftJisPage(PageReadState& state) { ReadUnicodePage<ShiftJis>(state); }
void ReadEucJpPage(PageReadState& state) { ReadUnicodePage<EucJp>(state); }
void ReadEucKrPage(PageReadState& state) { ReadUnicodePage<EucKr>(state); }
void ReadUtf16LePage(PageReadState& state) { ReadUnicodePage<Utf16<false>>(state); }
void ReadUtf16BePage(PageReadState& state) { ReadUnicodePage<Utf16<true>>(state); }
void ReadUtf16Page(PageReadState& state) { ReadUtf16PageWith<true>(state); }
void ReadGb18030Page(PageReadState& state) { ReadUnicodePage<Gb18030>(state); }
void ReadBig5UnicodePage(PageReadState& state) { ReadBig5UnicodePageWith<true>(state); }

void ReadGbHzPageToGlyphs(PageReadState& state) {
  ReadGbHzPage(state);
  UnicodeReadState& u = state.unicode;
  if (u.glyphs == nullptr) return;
  // Each GbCode of the lines becomes the PageRef of its character's glyph,
  // in place (both take two bytes); the list is made again in the order of
  // first appearance.
  PageCodeList& list = *state.list;
  PageBuffer& page = *state.page;
  BeginGlyphPage(list, u);
  list.count = 0;
  list.not_in_font = 0;
  const GlyphKey white_square = u.glyphs->Find(kWhiteSquareCharacter);
  for (int n = 1; n <= page.PageSize(); ++n) {
    uint8_t* line = page.LineData(n);
    const int length = page.LineLength(n);
    for (int i = 0; i + 1 < length; ++i) {
      if (line[i] <= 0xA0) continue;
      const char32_t c = uc::Gb2312ToUnicode(MakeGbCode(line[i], line[i + 1]));
      GlyphKey key = c != 0 ? u.glyphs->Find(c) : kNoGlyph;
      if (key == kNoGlyph) {
        ++list.not_in_font;
        key = white_square;
      }
      if (key == kNoGlyph) {
        line[i] = line[i + 1] = '?';
      } else {
        PageRef ref = u.ref_of[key].ref;
        if (ref.empty()) {
          ref = GiveRef(list, u, key, list.count);
          ++list.count;
        }
        ++u.ref_of[key].uses;
        line[i] = ref.FirstByte();
        line[i + 1] = ref.SecondByte();
      }
      ++i;
    }
  }
  list.glyph_refs = true;
}

}  // namespace tv::tolvane

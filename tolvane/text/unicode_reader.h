// ReadUtf8Page and ReadGb18030Page: Unicode text, decoded strictly
// (common/unicode), laid out as the other readers lay out theirs: ASCII
// bytes 0x20..0x7F one column each, TAB, LF and FF as in the GB/HZ reader,
// CR and other control characters dropped, "~" an ordinary character; every
// other character takes two columns as one glyph of the font:
//
// - with a GB2312 font file, its GbCode; else the GbCode of its stand-in (a
//   traditional character's simplified form, a compatibility form; a
//   narrow character whose compatibility form is ASCII prints as that
//   ASCII character); else the white square A1F5, counted in the page's
//   `not_in_font`;
// - with a Unicode font file, its own glyph; else its stand-in's glyph;
//   else the font's white square U+25A1 (or "??" when the font lacks that
//   too), counted in `not_in_font`. The page's lines then hold, for each
//   glyph, its PageRef (the n-th glyph of the page is the n-th code from
//   A1A1 on, 94 to a row), and the list the glyph key of each position.
//
// A character of width 0 (a combining mark, a format character, the
// byte-order mark) that has no glyph is dropped; an invalid sequence is
// "??". A sequence cut by the end of the input buffer is held back in the
// state and finished on the next call.
#pragma once

#include "tolvane/text/page_reader.h"

namespace tv::tolvane {

// The twin of a Unicode reader (ReadUtf8Page, ReadGb18030Page, the UTF-16,
// Shift_JIS, EUC-JP and EUC-KR readers, ReadBig5UnicodePage) without its
// fast path: every item taken by the rules one at a time. It reads exactly
// the pages its reader reads; the fuzz target holds the two against each
// other. nullptr for any other reader.
PageReader UnicodeReaderByRules(PageReader reader);

}  // namespace tv::tolvane

// The page readers, one per encoding and kind of font file: GB2312/HZ and
// BIG5 text for a GB2312-order font (gb_hz_reader, big5_reader), and the
// Unicode readers (unicode_reader.h: UTF-8, GB18030, and BIG5 or GB/HZ text
// for a Unicode font file). Each call reads the next page from the input
// into the PageBuffer and the PageCodeList and leaves the input at the
// first byte of the next page; PageReadState holds what they keep from
// call to call. A reader of another encoding is one more function of the
// PageReader type and one more case of SelectPageReader.
//
// A read error of the input ends the page early; ReadPage gives it as the
// page's result (the input keeps it, InputFile::failure(), since a reader
// meets it deep in a byte loop).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "common/expected.h"
#include "common/zeroed_array.h"
#include "tolvane/core/reader_options.h"
#include "tolvane/text/glyph_map.h"
#include "tolvane/text/input_file.h"
#include "tolvane/text/page_buffer.h"

namespace tv::tolvane {

// What the Unicode readers (unicode_reader.h) keep from call to call.
struct UnicodeReadState {
  // The glyphs of a Unicode font file (the readers give its keys as they
  // meet its characters); nullptr with a GB2312 font file.
  UnicodeGlyphMap* glyphs = nullptr;
  // Per glyph key, on the current page: its PageRef (empty when the page
  // has not used it) and how often the page uses it (what the pre-scan
  // counts); `referenced` names the keys set.
  struct GlyphOnPage {
    PageRef ref;
    uint16_t uses;  // at most a page of wide characters: 255 x 127
  };
  tv::ZeroedArray<GlyphOnPage> ref_of;
  std::vector<GlyphKey> referenced;
  // A sequence cut by the end of the input buffer, and the input offset
  // after it (held bytes from another offset are stale: the input was
  // rewound).
  uint8_t pending[4] = {};
  int pending_count = 0;
  uint64_t pending_offset = 0;
  // Invalid sequences read (each shown as one substitute), except one that
  // the end of the input cuts short.
  uint64_t invalid_sequences = 0;
  // ENCODING=UTF16: the byte order, told by the byte-order mark at the
  // first byte (little-endian without one).
  bool utf16_big_endian = false;
};

// Everything a page reader works on.
struct PageReadState {
  PageReadState(InputFile& in, PageBuffer& lines, PageCodeList& codes, ReaderOptions read_by = {})
      : input(&in), page(&lines), list(&codes), options(read_by) {}

  InputFile* input;
  PageBuffer* page;
  PageCodeList* list;
  ReaderOptions options;
  bool HzMode = false;  // persists from page to page
  UnicodeReadState unicode;
  // Characters without a glyph on the pages in range of the last pre-scan
  // (the pages' not_in_font added up).
  uint64_t not_in_font = 0;
};

using PageReader = void (*)(PageReadState&);

void ReadGbHzPage(PageReadState& state);
void ReadBig5Page(PageReadState& state);
// UTF-8 and GB18030 text; BIG5 text, and GB2312 or HZ text, read for a
// Unicode font file (unicode_reader.h).
void ReadUtf8Page(PageReadState& state);
void ReadGb18030Page(PageReadState& state);
void ReadUtf16LePage(PageReadState& state);
void ReadUtf16BePage(PageReadState& state);
void ReadUtf16Page(PageReadState& state);  // the byte order from the byte-order mark
// Japanese and Korean text: Shift_JIS (code page 932), EUC-JP, EUC-KR
// (with code page 949).
void ReadShiftJisPage(PageReadState& state);
void ReadEucJpPage(PageReadState& state);
void ReadEucKrPage(PageReadState& state);
void ReadBig5UnicodePage(PageReadState& state);
void ReadGbHzPageToGlyphs(PageReadState& state);

// Reads the next page with `reader`: an error when a read error of the
// input ended it early (the page is then not to be used).
inline tv::Status ReadPage(PageReader reader, PageReadState& state) {
  reader(state);
  if (const std::optional<tv::Error>& failed = state.input->failure()) return *failed;
  return {};
}

// The reader of an encoding; with a Unicode font file (`unicode_font`)
// every reader lists glyphs of that font (BIG5 decoded to Unicode, not to
// GB2312 through the BIG5 table). kAuto gives the GB2312/HZ reader, which a
// file keeps unless the pre-scan tells another encoding.
inline PageReader SelectPageReader(TextEncoding encoding, bool unicode_font = false) {
  switch (encoding) {
    case TextEncoding::kBig5:
      return unicode_font ? ReadBig5UnicodePage : ReadBig5Page;
    case TextEncoding::kUtf8:
      return ReadUtf8Page;
    case TextEncoding::kGb18030:
      return ReadGb18030Page;
    case TextEncoding::kUtf16:
      return ReadUtf16Page;
    case TextEncoding::kUtf16Le:
      return ReadUtf16LePage;
    case TextEncoding::kUtf16Be:
      return ReadUtf16BePage;
    case TextEncoding::kShiftJis:
      return ReadShiftJisPage;
    case TextEncoding::kEucJp:
      return ReadEucJpPage;
    case TextEncoding::kEucKr:
      return ReadEucKrPage;
    case TextEncoding::kAuto:
    case TextEncoding::kGbHz:
      break;
  }
  return unicode_font ? ReadGbHzPageToGlyphs : ReadGbHzPage;
}

}  // namespace tv::tolvane

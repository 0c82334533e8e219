// A line of text shown beside the page number on every page (a print
// server's job title): read once by a page reader, as the document's text
// is read, into ASCII bytes and glyphs of the font file. On each page its
// glyphs are listed with the page's own, so that the download pass sends
// them with the page's and the page-number line prints them from the same
// soft fonts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "tolvane/core/glyph_key.h"
#include "tolvane/core/reader_options.h"
#include "tolvane/text/glyph_map.h"
#include "tolvane/text/page_buffer.h"
#include "tolvane/text/page_reader.h"

namespace tv::tolvane {

class PageTitle {
 public:
  // Reads `text` with `reader` as one line of `width` bytes (what does not
  // fit is cut; control characters are left out first, so a line end or a
  // form feed in it never starts another line or sheet). `glyphs` is the
  // Unicode font file's map, or nullptr for a font file in GB2312 order.
  // An error when the reader's scratch file cannot be written or read.
  tv::Status Read(std::string_view text, PageReader reader, const ReaderOptions& options,
                  UnicodeGlyphMap* glyphs, int width);

  // The glyphs of the title, each counted once.
  int DistinctGlyphs() const;
  // Makes the readers end a page while `list` (made for every slot of the
  // printer) still has room for the title's glyphs, as long as that leaves
  // a page one glyph at least.
  void ReserveRoom(PageCodeList& list);

  // The title as bytes of the page's lines: ASCII bytes, and for each glyph
  // the page's code for it, listed in `list` when the page does not list it
  // yet (up to the room the list had before ReserveRoom, not its reader's
  // limit). Where the list has no room left, the title ends.
  std::string OnPage(PageCodeList& list) const;

 private:
  struct Cell {
    GlyphKey key = kNoGlyph;
    uint8_t ascii = 0;  // not 0: an ASCII byte instead of a glyph
  };
  std::vector<Cell> cells_;
  int room_ = 0;  // the list's limit before ReserveRoom
};

}  // namespace tv::tolvane

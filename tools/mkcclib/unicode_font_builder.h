// Builds a Unicode font file (common/font_format/unicode_font.h) from a
// font that FreeType reads: a record for every character of the blocks
// below that the font has, and for every other character of GB2312 and
// BIG5 that it has (their symbols: ※, ℃, arrows, ①, ...), in code point
// order. Where converters chart a GB2312 character as either of two code
// points (U+00B7 or U+30FB, U+2014 or U+2015), the file holds both.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/mkcclib/font_file_builder.h"

namespace tv::mkcclib {

struct UnicodeBuildReport {
  struct BlockCount {
    std::string name;
    int glyphs = 0;
  };
  int glyphs = 0;                  // records written
  std::vector<BlockCount> blocks;  // the blocks drawn from, and "other GB2312 and BIG5 symbols"
  int gb2312 = 0, gb2312_all = 0;  // GB2312 characters the file holds, of all
  int big5 = 0, big5_all = 0;      // BIG5 characters the file holds, of all
  int empty = 0;                   // glyphs empty in the font (not spaces), left out
  int equivalents = 0;             // compatibility ideographs drawn as their unified ideograph
  int moved = 0, shrunk = 0, cut = 0;
  int64_t bytes = 0;
  std::string font_description;
  std::string face_note;
};

// `options.render.size` must be 24 or 48; the GB2312 file's rows and
// header do not apply. A font without any CJK ideograph is an error; the
// file is written and renamed into place as BuildFontFile does.
Expected<UnicodeBuildReport> BuildUnicodeFontFile(const BuildOptions& options,
                                                  const ProgressFn& progress);

}  // namespace tv::mkcclib

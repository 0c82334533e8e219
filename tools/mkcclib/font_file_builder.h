// Builds a Chinese bitmap font file from a font that FreeType reads: every
// GB2312 position of the rows written gets a record, blank where GB2312
// assigns no character or the font has no glyph for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/expected.h"
#include "tools/mkcclib/gb_unicode.h"
#include "tools/mkcclib/glyph_renderer.h"

namespace tv::mkcclib {

struct BuildOptions {
  std::string font_path;
  std::string output_path;
  RenderOptions render;
  bool skip_rows = false;  // leave out GB rows 10..15
  int64_t header = 0;      // zero bytes written before the first record
  bool unicode = false;    // a Unicode font file (unicode_font_builder.h) instead
};

struct BuildReport {
  int drawn = 0;                    // assigned characters that the font has a glyph for
  int assigned = 0;                 // assigned characters in the rows written
  std::vector<GbPosition> missing;  // assigned characters the font lacks
  int moved = 0;                    // glyphs moved in to stay whole
  int shrunk = 0;                   // glyphs larger than the square drawn smaller
  int cut = 0;                      // joining glyphs cut at the square's edges
  int64_t bytes = 0;                // size of the file written
  std::string font_description;
  std::string face_note;  // which face of a collection, and why
};

// Called after each GB row written with the rows done and the rows to do.
using ProgressFn = std::function<void(int done, int total)>;

// The file is written beside the output under a temporary name and renamed
// to the output only when it is complete; on any error nothing is left
// behind and an existing output is untouched. A font that has none of the
// GB2312 ideographs is an error: its file would print nothing but blanks.
Expected<BuildReport> BuildFontFile(const BuildOptions& options, const ProgressFn& progress);

// The largest header accepted: the driver keeps it as a 32-bit signed number.
inline constexpr int64_t kMaxHeader = 0x7FFFFFFF;

}  // namespace tv::mkcclib

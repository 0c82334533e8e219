// Text pictures of glyph records, '#' for a black dot and '.' for a white
// one, for looking at what a font file of either kind holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "tools/mkcclib/gb_unicode.h"

namespace tv::mkcclib {

// One line per dot row; the row that the printer's baseline runs through
// (three quarters down) is marked at its end.
std::string RecordPicture(const uint8_t* record, int size);

struct DumpOptions {
  std::string path;
  int size = 0;  // 0: from the file (its header, or its size)
  bool skip_rows = false;
  bool skip_rows_given = false;
  int64_t header = 0;
};

// A character asked for: typed as a GB2312 code in hexadecimal ("D6D0"), as
// "U+4E2D", or as the character itself in UTF-8.
struct DumpCode {
  std::string text;              // as typed
  std::optional<GbPosition> gb;  // its GB2312 position, when it has one
  char32_t unicode = 0;          // its character; 0 for a GB position without one
};
std::optional<DumpCode> ParseDumpCode(std::string_view text, const GbUnicodeTable& table);

// A heading ("D6D0 中 row 54 cell 48, record 5029 at byte 362088, 24 x 24",
// or "U+4E2D 中, record 812 at byte 71240, 24 x 24" in a Unicode font file)
// and the picture of the record of `code` in the file. A GB2312-order file
// whose size tells neither its glyph size nor its rows needs the size given.
Expected<std::string> DumpGlyph(const DumpOptions& options, const DumpCode& code);

}  // namespace tv::mkcclib

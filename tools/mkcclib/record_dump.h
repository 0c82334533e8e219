// Text pictures of glyph records, '#' for a black dot and '.' for a white
// one, for looking at what a font file holds.
#pragma once

#include <cstdint>
#include <string>

#include "common/expected.h"
#include "tools/mkcclib/gb_unicode.h"

namespace mkcclib {

// One line per dot row; the row that the printer's baseline runs through
// (three quarters down) is marked at its end.
std::string RecordPicture(const uint8_t* record, int size);

struct DumpOptions {
  std::string path;
  int size = 0;  // 0: from the file's size (else 24)
  bool skip_rows = false;
  bool skip_rows_given = false;
  int64_t header = 0;
};

// A heading ("D6D0 中 row 54 cell 48, record 5029 at byte 362088, 24 x 24") and the
// picture of the record of `code` in the file.
tv::Expected<std::string> DumpGlyph(const DumpOptions& options, GbPosition code);

}  // namespace mkcclib

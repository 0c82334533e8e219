// Reading a font file's bytes at a position: one positioned read (repeated
// only if it is interrupted or delivers part of the bytes), the way every
// glyph record and table of a font file is read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tv::font_format {

// Reads exactly `size` bytes at `position` of the open file `fd`; false on
// any shortfall (the bytes do not all lie within the file) or error.
bool ReadAt(int fd, int64_t position, uint8_t* out, size_t size);

}  // namespace tv::font_format

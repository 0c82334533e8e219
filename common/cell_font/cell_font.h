// The text cells with which the font browser writes on its graphics screen
// and the page preview draws the ASCII font: the
// 256 characters of the PC character set (code page 437), 8 dots wide, one
// byte per scan line from the top, the most significant bit the leftmost
// dot. Generated into cell_font.cpp by tools/psf2cells.
#pragma once

#include <cstdint>

namespace tv::cell_font {

extern const uint8_t kCellFont16[256 * 16];  // 8 x 16 cells (VGA)
extern const uint8_t kCellFont14[256 * 14];  // 8 x 14 cells (EGA)

}  // namespace tv::cell_font

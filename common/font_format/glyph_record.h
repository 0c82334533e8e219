// A glyph record, the same in both kinds of Chinese bitmap font file: a
// square of N x N dots stored row by row from the top, N / 8 bytes a row,
// the first byte of a row its 8 leftmost dots, the most significant bit of
// a byte its leftmost dot, and a 1 bit a dot printed black.
#pragma once

#include <array>
#include <cstdint>

namespace tv::font_format {

inline constexpr int kSmallGlyphSize = 24;
inline constexpr int kLargeGlyphSize = 48;  // what a 300-dpi printer receives
inline constexpr int kFineGlyphDots = 96;   // what a 600-dpi printer receives

inline constexpr int RecordBytes(int size) { return size * size / 8; }

inline constexpr int kSmallGlyphBytes = RecordBytes(kSmallGlyphSize);  // 72
inline constexpr int kLargeGlyphBytes = RecordBytes(kLargeGlyphSize);  // 288

inline constexpr int kFineGlyphBytes = RecordBytes(kFineGlyphDots);  // 1152

using SmallGlyph = std::array<uint8_t, kSmallGlyphBytes>;
using LargeGlyph = std::array<uint8_t, kLargeGlyphBytes>;
using FineGlyph = std::array<uint8_t, kFineGlyphBytes>;

// The sizes the print driver reads: 24 x 24 (doubled when sent) and 48 x 48.
inline constexpr bool IsPrinterGlyphSize(int size) {
  return size == kSmallGlyphSize || size == kLargeGlyphSize;
}

// Box drawing and block elements: lines and blocks that fill their cell
// to its edges, so that a row or column of them is one line or block.
inline constexpr bool IsBoxDrawingOrBlock(char32_t c) { return c >= 0x2500 && c <= 0x259F; }

// Glyphs that are meant to touch the edges of their cell and join the next:
// box drawing, block elements, dashes.
inline constexpr bool JoinsItsNeighbours(char32_t c) {
  return IsBoxDrawingOrBlock(c) || c == 0x2014 || c == 0x2015  // em dash, horizontal bar
         || c == 0x2E3A || c == 0x2E3B                         // two- and three-em dash
         || c == 0x3030;                                       // wavy dash
}

// Dot (x, y) of a record, x from the left, y from the top.
inline constexpr bool DotAt(const uint8_t* record, int size, int x, int y) {
  return (record[y * (size / 8) + x / 8] & (0x80u >> (x % 8))) != 0;
}

// Doubles a 24 x 24 glyph into 48 x 48: every dot becomes a square of 2 x 2
// dots and the glyph keeps its orientation (a byte 0xA5 of a row becomes
// 0xCC 0x33 in each of its two output rows).
void StretchGlyph(const SmallGlyph& small, LargeGlyph& large);

// Halves a 96 x 96 glyph into 48 x 48: a dot is black where at least two of
// the four it stands for are, so that a stroke of one fine dot stays.
void HalveGlyph(const FineGlyph& fine, LargeGlyph& large);

}  // namespace tv::font_format

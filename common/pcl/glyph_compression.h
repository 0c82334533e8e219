// Compressed character data (class 2) of PCL 5 bitmap characters, both
// ways: the encoder the print driver sends glyphs with, and the expansion
// that the test decoder and the page preview read them back with.
//
// A bitmap is `height` rows of `width` dots, each row padded to whole bytes,
// the most significant bit of a byte its leftmost dot, 1 black: the layout
// of uncompressed (class 1) character data. Compressed, each group of
// identical consecutive rows is sent as one byte, the number of times the
// row repeats after its first occurrence (0..255), then the row as run
// lengths that alternate white and black, starting with white (0 when the
// row starts black), and that add up to exactly `width`. A run longer than
// 255 dots is sent as 255, 0 (no dots of the other colour), and the rest.
// Printers before PCL 5 (LaserJet Plus and II) do not read class 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tv::pcl {

// The character class byte of a bitmap character descriptor.
inline constexpr uint8_t kUncompressedClass = 1;
inline constexpr uint8_t kCompressedClass = 2;

// Encodes the bitmap `rows` (its height is rows.size() divided by the bytes
// of a row of `width` dots) into `out`. Returns the number of bytes written,
// or nothing when the encoding does not fit into `out`; `out` then holds a
// part of it. Dots in a row's padding past `width` are ignored.
std::optional<size_t> CompressRows(std::span<const uint8_t> rows, int width,
                                   std::span<uint8_t> out);

// Expands compressed data into `height` rows of `width` dots (padding dots
// white). Nothing when the data are not exactly `height` rows, each of runs
// adding up to exactly `width`: cut short, a row too long, more rows, or
// bytes left over.
std::optional<std::vector<uint8_t>> ExpandRows(std::span<const uint8_t> data, int width,
                                               int height);

// Whether `data` are exactly `height` compressed rows of `width` dots (what
// ExpandRows takes), without expanding them.
bool CompressedRowsFit(std::span<const uint8_t> data, int width, int height);

// The character data to send a bitmap with: compressed when that takes
// fewer bytes than the bitmap, else the bitmap itself.
struct CharacterData {
  uint8_t char_class = kUncompressedClass;
  std::span<const uint8_t> bytes;  // into the bitmap, or into the scratch space
};
// `scratch` holds the compressed bytes; at most bitmap.size() - 1 of them
// are used, so a smaller scratch space only gives up compression sooner.
CharacterData SmallerCharacterData(std::span<const uint8_t> bitmap, int width,
                                   std::span<uint8_t> scratch);

}  // namespace tv::pcl

// PCL raster graphics: the commands that frame a raster picture and the two
// row compressions the printer application sends pages with.
//
// A row is a run of bytes, the most significant bit of a byte its leftmost
// dot, 1 black. A row sent shorter than the picture's width is filled with
// white by the printer.
//
// Run-length rows ("TIFF" packed bits, method 2): a control byte n, then
// n + 1 bytes taken as they are (n = 0..127), or one byte repeated 1 - n
// times (n = -1..-127, as a signed byte); -128 is skipped.
//
// Delta rows (method 3): the row is sent as the bytes that differ from the
// row before it (the seed row; white at the start of a picture and after a
// vertical move). Each group is a command byte, then 1..8 replacement
// bytes: its top three bits are the count less one, its low five bits the
// offset from the byte after the previous group, 31 meaning that offset
// bytes follow and are added, each 255 calling for one more. A row equal
// to its seed is sent as no bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tv::pcl {

enum class RasterCompression : uint8_t { kRunLength = 2, kDeltaRow = 3 };

// "\e*t#R": the raster resolution in dots per inch (75, 100, 150, 200, 300,
// 600).
std::string RasterResolutionCommand(unsigned dpi);
// "\e*r#S": the width of the picture in dots.
std::string RasterWidthCommand(unsigned dots);
// "\e*r1A": start of a picture at the cursor.
inline constexpr std::string_view kStartRasterAtCursor = "\x1b*r1A";
// "\e*b#M": the compression of the rows that follow.
std::string RasterCompressionCommand(RasterCompression method);
// "\e*b#W": a row of # bytes follows.
std::string RasterRowCommand(size_t bytes);
// "\e*b#Y": # white rows skipped (the seed row becomes white).
std::string RasterSkipRowsCommand(unsigned rows);
// "\e*rC": end of the picture.
inline constexpr std::string_view kEndRaster = "\x1b*rC";
// "\e*p#x#Y": the cursor at dot (x, y) of the logical page, in units of
// 1/300 inch.
std::string CursorPositionCommand(unsigned x, unsigned y);
// "\e&l#A": the paper size by its PCL number (Letter 2, Legal 3, A4 26,
// A5 25, B5 100, Executive 1).
std::string PageSizeCommand(unsigned pcl_size);
// "\e&l0E": no top margin, so the picture may start at the top of the page.
inline constexpr std::string_view kNoTopMargin = "\x1b&l0E";

// Appends `row` compressed as run-length bytes to `out`.
void AppendRunLengthRow(std::span<const uint8_t> row, std::vector<uint8_t>& out);
// Appends `row` as its differences from `seed` (as long as `row`) to `out`.
void AppendDeltaRow(std::span<const uint8_t> row, std::span<const uint8_t> seed,
                    std::vector<uint8_t>& out);

// The other way, for the tests and the preview: a run-length row expanded
// to `width` bytes, or a delta row applied to `seed` in place. False when
// the data are cut short or would write past the row.
bool ExpandRunLengthRow(std::span<const uint8_t> data, std::vector<uint8_t>& row, size_t width);
bool ApplyDeltaRow(std::span<const uint8_t> data, std::span<uint8_t> seed);

}  // namespace tv::pcl

// The printer application's pages of pictures (PWG and Apple raster, JPEG,
// PNG, as the library rasterizes them) as PCL raster graphics: each row of
// dots compressed, white rows skipped, the paper's left edge that the
// printer cannot reach cut off so that every dot lands where the page had
// it. Knows nothing of the library: rows in, printer bytes out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/pcl/raster_graphics.h"

namespace tv::printer_app {

// Where the printer bytes go; false when the device took them not all.
using ByteSink = std::function<bool(std::span<const uint8_t>)>;

struct RasterJobFormat {
  std::optional<unsigned> pcl_page_size;  // "\e&l#A"; unset: the printer's own paper
  pcl::RasterCompression compression = pcl::RasterCompression::kDeltaRow;
};

// The PCL number of a paper size by its PWG name ("iso_a4_210x297mm"), or
// nothing for one the printers do not name.
std::optional<unsigned> PclPageSizeOf(std::string_view pwg_name);

// Dots at `dpi` between the paper's left edge and the left edge of the
// printer's logical page (where column 0 of a picture prints).
unsigned LogicalPageLeftDots(unsigned dpi, std::optional<unsigned> pcl_page_size);

class RasterPageWriter {
 public:
  RasterPageWriter(ByteSink sink, RasterJobFormat format);

  bool StartJob();
  // A page `width` dots wide (the whole paper's width) at `dpi` (300 or
  // 600).
  bool StartPage(unsigned width, unsigned dpi);
  // The next row, 1 bit a dot, the most significant bit of a byte its
  // leftmost, 1 black; at least (width + 7) / 8 bytes.
  bool WriteRow(std::span<const uint8_t> row);
  bool EndPage();
  bool EndJob();

  // Printer bytes written so far.
  uint64_t bytes_written() const { return written_; }

 private:
  bool Send(std::string_view bytes);
  bool Flush();

  ByteSink sink_;
  RasterJobFormat format_;
  unsigned skip_dots_ = 0;  // cut off each row's left end
  unsigned dpi_ = 300;
  unsigned row_dots_ = 0;     // dots of a row as sent
  size_t row_bytes_ = 0;      // bytes of a row as sent
  unsigned white_rows_ = 0;   // not yet skipped
  std::vector<uint8_t> row_;  // the current row, cut
  std::vector<uint8_t> seed_;
  std::vector<uint8_t> packed_;
  std::vector<uint8_t> out_;
  uint64_t written_ = 0;
};

// An 8-bit row (0 white .. 255 black, the ink of each dot) made into dots
// with the 16 x 16 threshold matrix at row `y`.
void DitherRow(std::span<const uint8_t> ink, unsigned y, const uint8_t (&matrix)[16][16],
               std::span<uint8_t> dots);

// The 16 x 16 ordered-dither matrix (thresholds 0..254: ink 0 makes no dot,
// ink 255 every dot).
void FillOrderedDither(uint8_t (&matrix)[16][16]);

}  // namespace tv::printer_app

#include "printer_app/raster_page_writer.h"

#include <algorithm>
#include <string>

#include "common/pcl/printer_commands.h"

namespace tv::printer_app {
namespace {

constexpr size_t kFlushBytes = 64 * 1024;

}  // namespace

std::optional<unsigned> PclPageSizeOf(std::string_view pwg_name) {
  struct Named {
    std::string_view prefix;
    unsigned pcl;
  };
  static constexpr Named kSizes[] = {
      {"na_letter_", 2}, {"na_legal_", 3}, {"iso_a4_", 26},
      {"iso_a5_", 25},   {"iso_b5_", 100}, {"na_executive_", 1},
  };
  for (const Named& n : kSizes) {
    if (pwg_name.starts_with(n.prefix)) return n.pcl;
  }
  return std::nullopt;
}

unsigned LogicalPageLeftDots(unsigned dpi, std::optional<unsigned> pcl_page_size) {
  // A quarter of an inch on the American sizes, 71/300 inch on the metric
  // ones (and on the printer's own paper, which is A4 where the metric
  // sizes are used and Letter elsewhere: the smaller cut is kept).
  const bool american =
      pcl_page_size && (*pcl_page_size == 1 || *pcl_page_size == 2 || *pcl_page_size == 3);
  const unsigned at_300 = american ? 75 : 71;
  return at_300 * dpi / 300;
}

RasterPageWriter::RasterPageWriter(ByteSink sink, RasterJobFormat format)
    : sink_(std::move(sink)), format_(format) {}

bool RasterPageWriter::Send(std::string_view bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  return out_.size() < kFlushBytes || Flush();
}

bool RasterPageWriter::Flush() {
  if (out_.empty()) return true;
  const bool ok = sink_(out_);
  written_ += out_.size();
  out_.clear();
  return ok;
}

bool RasterPageWriter::StartJob() {
  std::string setup(pcl::kReset);
  setup += pcl::kPortrait;
  if (format_.pcl_page_size) setup += pcl::PageSizeCommand(*format_.pcl_page_size);
  setup += pcl::kNoTopMargin;
  return Send(setup);
}

bool RasterPageWriter::StartPage(unsigned width, unsigned dpi) {
  dpi_ = dpi;
  skip_dots_ = std::min(width, LogicalPageLeftDots(dpi, format_.pcl_page_size));
  const unsigned dots = width - skip_dots_;
  row_dots_ = dots;
  row_bytes_ = (dots + 7) / 8;
  row_.assign(row_bytes_, 0);
  seed_.assign(row_bytes_, 0);
  white_rows_ = 0;
  std::string start = pcl::CursorPositionCommand(0, 0);
  start += pcl::RasterResolutionCommand(dpi_);
  start += pcl::RasterWidthCommand(dots);
  start += pcl::kStartRasterAtCursor;
  start += pcl::RasterCompressionCommand(format_.compression);
  return Send(start);
}

bool RasterPageWriter::WriteRow(std::span<const uint8_t> row) {
  // The row from dot skip_dots_ on, shifted to start at a byte.
  const size_t first = skip_dots_ / 8;
  const unsigned shift = skip_dots_ % 8;
  bool white = true;
  for (size_t i = 0; i < row_bytes_; ++i) {
    const size_t at = first + i;
    const uint8_t high = at < row.size() ? row[at] : 0;
    const uint8_t low = at + 1 < row.size() ? row[at + 1] : 0;
    const uint8_t b =
        shift == 0 ? high : static_cast<uint8_t>((high << shift) | (low >> (8 - shift)));
    row_[i] = b;
    white = white && b == 0;
  }
  // The last byte's dots past the page's width are white.
  if (const unsigned rest = row_dots_ % 8; rest != 0 && row_bytes_ > 0) {
    row_[row_bytes_ - 1] &= static_cast<uint8_t>(0xFF00u >> rest);
    white = std::all_of(row_.begin(), row_.end(), [](uint8_t b) { return b == 0; });
  }
  if (white) {
    ++white_rows_;
    return true;
  }
  if (white_rows_ > 0) {
    if (!Send(pcl::RasterSkipRowsCommand(white_rows_))) return false;
    white_rows_ = 0;
    std::fill(seed_.begin(), seed_.end(), 0);
  }
  packed_.clear();
  if (format_.compression == pcl::RasterCompression::kRunLength) {
    // Trailing white bytes are the printer's to fill.
    size_t used = row_bytes_;
    while (used > 0 && row_[used - 1] == 0) --used;
    pcl::AppendRunLengthRow(std::span(row_).first(used), packed_);
  } else {
    pcl::AppendDeltaRow(row_, seed_, packed_);
    seed_.swap(row_);
  }
  if (!Send(pcl::RasterRowCommand(packed_.size()))) return false;
  return Send(std::string_view(reinterpret_cast<const char*>(packed_.data()), packed_.size()));
}

bool RasterPageWriter::EndPage() {
  white_rows_ = 0;
  std::string end(pcl::kEndRaster);
  end += pcl::kFormFeed;
  return Send(end) && Flush();
}

bool RasterPageWriter::EndJob() { return Send(pcl::kReset) && Flush(); }

void DitherRow(std::span<const uint8_t> ink, unsigned y, const uint8_t (&matrix)[16][16],
               std::span<uint8_t> dots) {
  std::fill(dots.begin(), dots.end(), 0);
  const uint8_t* thresholds = matrix[y & 15];
  const size_t n = std::min(ink.size(), dots.size() * 8);
  for (size_t x = 0; x < n; ++x) {
    if (ink[x] > thresholds[x & 15]) dots[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
  }
}

void FillOrderedDither(uint8_t (&matrix)[16][16]) {
  // The recursive Bayer matrix: each doubling puts the new thresholds
  // between those of the smaller one.
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned x = 0; x < 16; ++x) {
      unsigned v = 0;
      for (unsigned bit = 0; bit < 4; ++bit) {
        const unsigned xb = (x >> bit) & 1, yb = (y >> bit) & 1;
        v |= (((xb ^ yb) << 1) | yb) << (2 * (3 - bit));
      }
      // 0..254, so that ink 0 prints no dot and ink 255 every dot.
      matrix[y][x] = static_cast<uint8_t>(v * 255 / 256);
    }
  }
}

}  // namespace tv::printer_app

#include "tools/pcl2png/pcl_preview.h"

#include <png.h>

#include <algorithm>

#include "common/cell_font/cell_font.h"
#include "common/pcl/pcl_formats.h"

namespace tv::pcl2png {
namespace {

// The stand-in ASCII font: 8 x 16 cells drawn 3 dots wide and 2.5 dots
// high per cell dot, 24 x 40 dots in the 25 dots of a character at 12 per
// inch. Capitals stand on cell row 12, so they come out 25 dots high on the
// baseline, about the height of the capitals of a 10 point Courier.
constexpr int kCellDotWidth = 3;
constexpr int kCellRows = 16;
constexpr int kCellBaselineRow = 12;
// Cell row of the dot row `dy` below the cell's top: 5 dots for 2 rows.
int CellRow(int dy) { return dy * 2 / 5; }
constexpr int kCellDotRows = kCellRows * 5 / 2;

int Field16(int offset) {
  return (pcl::kCharDescriptor[offset] << 8) | pcl::kCharDescriptor[offset + 1];
}

class Canvas {
 public:
  Canvas(const PaperGeometry& paper, const Crop& crop) : paper_(paper), crop_(crop) {
    if (crop_.width <= 0 || crop_.height <= 0) crop_ = Crop{0, 0, paper.width, paper.height};
    image_.width = crop_.width;
    image_.height = crop_.height;
    image_.pixels.assign(static_cast<size_t>(crop_.width) * crop_.height, 255);
  }

  // A black dot at (x, y) on the paper; dots off the paper are not printed.
  void Dot(int x, int y) {
    if (x < 0 || y < 0 || x >= paper_.width || y >= paper_.height) return;
    x -= crop_.x;
    y -= crop_.y;
    if (x < 0 || y < 0 || x >= crop_.width || y >= crop_.height) return;
    image_.pixels[static_cast<size_t>(y) * crop_.width + x] = 0;
  }

  GreyImage Take() { return std::move(image_); }

 private:
  PaperGeometry paper_;
  Crop crop_;
  GreyImage image_;
};

void DrawGlyph(Canvas* canvas, const Glyph48& glyph, int x, int y) {
  const int left = x + Field16(6);
  const int top = y - Field16(8);
  const int width = Field16(10);
  const int height = Field16(12);
  const int row_bytes = (width + 7) / 8;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const size_t index = static_cast<size_t>(r * row_bytes + c / 8);
      if (index < glyph.size() && (glyph[index] & (0x80 >> (c % 8)))) {
        canvas->Dot(left + c, top + r);
      }
    }
  }
}

void DrawAscii(Canvas* canvas, uint8_t byte, int x, int y) {
  const uint8_t* cell = &tv::cell_font::kCellFont16[byte * kCellRows];
  const int top = y - kCellBaselineRow * 5 / 2;
  for (int dy = 0; dy < kCellDotRows; ++dy) {
    const uint8_t bits = cell[CellRow(dy)];
    for (int c = 0; c < 8; ++c) {
      if (!(bits & (0x80 >> c))) continue;
      for (int dx = 0; dx < kCellDotWidth; ++dx) canvas->Dot(x + c * kCellDotWidth + dx, top + dy);
    }
  }
}

}  // namespace

GreyImage RenderPage(const DecodedPage& page, const PaperGeometry& paper, const Crop& crop) {
  Canvas canvas(paper, crop);
  for (const PrintedMark& mark : page.marks) {
    const int x = paper.logical_left + mark.x;
    if (mark.chinese) {
      if (mark.chinese_index < page.chinese.size()) {
        DrawGlyph(&canvas, page.chinese[mark.chinese_index].glyph, x, mark.y);
      }
    } else if (mark.byte != ' ') {
      DrawAscii(&canvas, mark.byte, x, mark.y);
    }
  }
  return canvas.Take();
}

GreyImage ScaleDown(const GreyImage& image, int factor) {
  if (factor <= 1) return image;
  GreyImage out;
  out.width = (image.width + factor - 1) / factor;
  out.height = (image.height + factor - 1) / factor;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sum = 0;
      int count = 0;
      for (int dy = 0; dy < factor && y * factor + dy < image.height; ++dy) {
        for (int dx = 0; dx < factor && x * factor + dx < image.width; ++dx) {
          sum += image.at(x * factor + dx, y * factor + dy);
          ++count;
        }
      }
      out.pixels[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>(sum / count);
    }
  }
  return out;
}

bool WriteGreyPng(const GreyImage& image, const std::string& path, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_GRAY;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
    *error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace tv::pcl2png

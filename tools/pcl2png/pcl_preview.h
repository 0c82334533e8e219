// A page preview of the printer's output: draws the pages that PclDecoder
// rebuilt as a person would see them on paper, US Letter at 300 dots per
// inch, black dots on white. Chinese characters are drawn from the glyphs
// downloaded to the printer, placed by their character descriptor; ASCII
// text, printed by the printer from a font of its own, is drawn with a
// stand-in: the 8 x 16 text cells of the font browser, three dots for one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pcl2png/pcl_decoder.h"

namespace tv::pcl2png {

// 8-bit grey picture, 0 black, 255 white, rows from the top.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct PaperGeometry {
  int width = 2550;   // 8.5 inch
  int height = 3300;  // 11 inch
  // From the left edge of the paper to the left edge of the logical page,
  // where the printer's horizontal positions start.
  int logical_left = 75;
};

// A part of the paper, in dots; an empty crop is the whole sheet.
struct Crop {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The page at full size, one pixel per dot, cut to `crop`.
GreyImage RenderPage(const DecodedPage& page, const PaperGeometry& paper = {},
                     const Crop& crop = {});

// Shrinks by `factor` in both directions, each pixel the mean of its
// factor x factor dots (a partly black square comes out grey).
GreyImage ScaleDown(const GreyImage& image, int factor);

// Writes a grey PNG; false with a message in *error when it cannot.
bool WriteGreyPng(const GreyImage& image, const std::string& path, std::string* error);

}  // namespace tv::pcl2png

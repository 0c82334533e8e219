// The PCL soft-font formats that both the print driver and the printer
// memory test send: the 26-byte soft-font header and the 16-byte character
// descriptor of a 48 x 48 dot character. One definition for both programs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tv::pcl {

// Bitmap font, 8-bit, baseline 127, cell 127 x 255, portrait, proportional,
// symbol set 8U, pitch 120 and height 166 quarter-dots, typeface low byte 4.
inline constexpr std::array<uint8_t, 26> kSoftFontHeader = {
    0x00, 0x1A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0xFF, 0x00,
    0x01, 0x01, 0x15, 0x00, 0x78, 0x00, 0xA6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04};
// The typeface low byte of the header above (its last byte).
inline constexpr uint8_t kSoftFontTypeface = 0x04;

// The same header with another typeface low byte (its last byte).
constexpr std::array<uint8_t, 26> SoftFontHeaderWithTypeface(uint8_t typeface) {
  std::array<uint8_t, 26> header = kSoftFontHeader;
  header[25] = typeface;
  return header;
}

// Format 4, class 1 bitmap, portrait, left offset 4, top offset 36,
// 48 x 48 dots, delta X 200 quarter-dots.
inline constexpr std::array<uint8_t, 16> kCharDescriptor = {
    0x04, 0x00, 0x0E, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x24, 0x00, 0x30, 0x00, 0x30, 0x00, 0xC8};

// The orientation of a page and of the soft fonts printed on it: a bitmap
// soft font has one, and each character's descriptor must carry it too.
// Landscape fonts are what the LaserJet Plus and II need on a landscape
// page; later printers take them as well.
enum class Orientation : uint8_t { kPortrait = 0, kLandscape = 1 };
inline constexpr size_t kHeaderOrientationIndex = 12;
inline constexpr size_t kDescriptorOrientationIndex = 4;

// The descriptor of a landscape character made from the one above: the
// orientation byte 1, width and height swapped (both 48), the left offset
// minus the portrait top offset (-36) and the top offset the portrait left
// offset plus the width (52); the dots turned a quarter counter-clockwise
// (TurnCounterClockwise).
inline constexpr std::array<uint8_t, 16> kLandscapeCharDescriptor = {
    0x04, 0x00, 0x0E, 0x01, 0x01, 0x00, 0xFF, 0xDC, 0x00, 0x34, 0x00, 0x30, 0x00, 0x30, 0x00, 0xC8};

// The same two of a 24 x 24 dot character (two pages to a sheet): left
// offset 2, top offset 18, delta X 100 quarter-dots; landscape -18 and 26.
inline constexpr std::array<uint8_t, 16> kSmallCharDescriptor = {
    0x04, 0x00, 0x0E, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x12, 0x00, 0x18, 0x00, 0x18, 0x00, 0x64};
inline constexpr std::array<uint8_t, 16> kSmallLandscapeCharDescriptor = {
    0x04, 0x00, 0x0E, 0x01, 0x01, 0x00, 0xFF, 0xEE, 0x00, 0x1A, 0x00, 0x18, 0x00, 0x18, 0x00, 0x64};
// The descriptor of a character of `dots` (48 or 24) in `orientation`.
constexpr const std::array<uint8_t, 16>& CharDescriptorFor(int dots, Orientation orientation) {
  const bool landscape = orientation == Orientation::kLandscape;
  if (dots == 24) return landscape ? kSmallLandscapeCharDescriptor : kSmallCharDescriptor;
  return landscape ? kLandscapeCharDescriptor : kCharDescriptor;
}

// Dots per side of a printed Chinese character and bytes of its dot data.
inline constexpr int kPrinterGlyphDots = 48;
inline constexpr int kPrinterGlyphBytes = 288;
using PrinterGlyph = std::array<uint8_t, kPrinterGlyphBytes>;

// 600-dpi soft fonts (PCL 5e: LaserJet 4 and later): the resolution-specified
// bitmap header (format 20) of 68 bytes, the format 0 header with every
// measure in 600-dpi dots, followed by the X and Y resolution: baseline 254,
// cell 254 x 510, pitch 240 and height 332 quarter-dots, then 600 and 600.
// The characters print at the size and place of the 300-dpi ones, on a grid
// twice as fine. A landscape font has the orientation byte 1.
inline constexpr int kFineResolution = 600;
constexpr std::array<uint8_t, 68> FineSoftFontHeader(
    uint8_t typeface, Orientation orientation = Orientation::kPortrait) {
  std::array<uint8_t, 68> header{};
  auto put16 = [&header](int at, unsigned v) {
    header[at] = static_cast<uint8_t>(v >> 8);
    header[at + 1] = static_cast<uint8_t>(v);
  };
  put16(0, 68);    // descriptor size
  header[2] = 20;  // format: resolution-specified bitmap
  header[3] = 1;   // 8-bit font
  put16(6, 254);   // baseline
  put16(8, 254);   // cell width
  put16(10, 510);  // cell height
  header[kHeaderOrientationIndex] = static_cast<uint8_t>(orientation);
  header[13] = 1;    // proportional
  put16(14, 0x115);  // symbol set 8U
  put16(16, 240);    // pitch, quarter-dots
  put16(18, 332);    // height, quarter-dots
  header[25] = typeface;
  put16(64, kFineResolution);
  put16(66, kFineResolution);
  return header;
}

// Format 4, class 1 bitmap, portrait, left offset 8, top offset 72,
// 96 x 96 dots, delta X 400 quarter-dots (600-dpi dots).
inline constexpr std::array<uint8_t, 16> kFineCharDescriptor = {
    0x04, 0x00, 0x0E, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x48, 0x00, 0x60, 0x00, 0x60, 0x01, 0x90};

// The same of a landscape character: left offset -72, top offset 104, the
// dots turned a quarter counter-clockwise (as kLandscapeCharDescriptor).
inline constexpr std::array<uint8_t, 16> kFineLandscapeCharDescriptor = {
    0x04, 0x00, 0x0E, 0x01, 0x01, 0x00, 0xFF, 0xB8, 0x00, 0x68, 0x00, 0x60, 0x00, 0x60, 0x01, 0x90};

// A page at half size (two to a sheet) in 600-dpi soft fonts has 48 x 48
// dot characters: in 600-dpi dots their offsets and advance are those of
// kCharDescriptor and kLandscapeCharDescriptor, which serve them as they
// are.

inline constexpr int kFineGlyphDots = 96;
inline constexpr int kFineGlyphBytes = 1152;
using FineGlyph = std::array<uint8_t, kFineGlyphBytes>;

// The character codes of a soft font's 94 characters.
inline constexpr unsigned kFirstCharCode = 33;
inline constexpr unsigned kLastCharCode = 126;

}  // namespace tv::pcl

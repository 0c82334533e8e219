/*
 * Keeps the picture of a graphics screen as one colour index per dot and turns it back into text,
 * colours and RGB values. SetVideoMode sizes and clears the dots, and the writers and readers work
 * from the height it sets: 0 means text mode, where writes are dropped and dots read as 0. A
 * change to the picture, mode or background raises the version.
 */
#include "glimra/display_model.h"

#include <array>

#include "common/cell_font/cell_font.h"

namespace tv::glimra {

namespace {

// The 16 colours of the EGA/VGA default palette.
constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace

DisplayModel::DisplayModel(Adapter adapter) : adapter_(adapter) {}

void DisplayModel::SetVideoMode(int mode) {
  int height = 0, cell_height = 0;
  if (mode == kVgaMode && adapter_ == Adapter::kVga) {
    height = 480;
    cell_height = 16;
  } else if (mode == kEgaMode && (adapter_ == Adapter::kVga || adapter_ == Adapter::kEga)) {
    height = 350;
    cell_height = 14;
  } else if (mode != kTextMode) {
    return;
  }
  mode_ = mode;
  height_ = height;
  cell_height_ = cell_height;
  background_ = 0;
  pixels_.assign(static_cast<size_t>(kScreenDots) * height_, 0);
  ++version_;
}

void DisplayModel::SetBackground(int colour) {
  background_ = colour & 15;
  ++version_;
}

const uint8_t* DisplayModel::CellGlyph(uint8_t code) const {
  // The tables hold one byte per scan line, so with 16 lines the code 65 starts at byte 1040.
  return cell_height_ == 16 ? &tv::cell_font::kCellFont16[code * 16]
                            : &tv::cell_font::kCellFont14[code * 14];
}

void DisplayModel::WriteText(int column, int row, std::string_view text, int colour) {
  if (!IsGraphics() || row < 1 || row > TextRows()) return;
  for (size_t i = 0; i < text.size(); ++i) {
    int col = column + static_cast<int>(i);
    if (col < 1) continue;
    if (col > kTextColumns) break;
    // The cast keeps codes from 128 up from becoming negative indexes where char is signed.
    const uint8_t* glyph = CellGlyph(static_cast<uint8_t>(text[i]));
    for (int line = 0; line < cell_height_; ++line) {
      uint8_t* dots = &pixels_[static_cast<size_t>((row - 1) * cell_height_ + line) * kScreenDots +
                               (col - 1) * 8];
      for (int bit = 0; bit < 8; ++bit) {
        dots[bit] = (glyph[line] & (0x80 >> bit)) ? static_cast<uint8_t>(colour & 15) : 0;
      }
    }
  }
  ++version_;
}

void DisplayModel::StoreByte(uint32_t offset, uint8_t bits) {
  // The limit is 38400 at 480 lines and 0 in text mode, so there every store is dropped.
  if (offset >= static_cast<uint32_t>(kLineBytes) * height_) return;
  uint8_t* dots = &pixels_[static_cast<size_t>(offset) * 8];
  for (int bit = 0; bit < 8; ++bit) dots[bit] = (bits & (0x80 >> bit)) ? kWhite : 0;
  ++version_;
}

int DisplayModel::Pixel(int x, int y) const {
  if (x < 0 || x >= kScreenDots || y < 0 || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * kScreenDots + x];
}

uint32_t DisplayModel::PaletteRgb(int colour) { return kPalette[colour & 15]; }

uint32_t DisplayModel::Rgb(int x, int y) const {
  int colour = Pixel(x, y);
  // The background is looked up at reading time, so SetBackground recolours the 0 dots without
  // touching them.
  return kPalette[colour == 0 ? background_ : colour];
}

int DisplayModel::TextColourAt(int column, int row) const {
  int colour = -1;
  for (int line = 0; line < cell_height_; ++line) {
    for (int bit = 0; bit < 8; ++bit) {
      int c = Pixel((column - 1) * 8 + bit, (row - 1) * cell_height_ + line);
      if (c == 0) continue;
      if (colour >= 0 && c != colour) return -1;
      colour = c;
    }
  }
  return colour;
}

std::string DisplayModel::TextAt(int column, int row, int length) const {
  std::string text;
  for (int col = column; col < column + length; ++col) {
    std::array<uint8_t, 16> cell{};
    for (int line = 0; line < cell_height_; ++line) {
      for (int bit = 0; bit < 8; ++bit) {
        if (Pixel((col - 1) * 8 + bit, (row - 1) * cell_height_ + line) != 0) {
          cell[line] |= 0x80 >> bit;
        }
      }
    }
    char found = '?';
    bool blank = true;
    for (int line = 0; line < cell_height_; ++line) blank = blank && cell[line] == 0;
    // Blank cells are settled before the search, which also makes text mode read as spaces.
    if (blank) {
      found = ' ';
    } else if (cell_height_ > 0 && TextColourAt(col, row) >= 0) {
      // The lowest code wins where two characters have the same dots.
      for (int code = 1; code < 256; ++code) {
        const uint8_t* glyph = CellGlyph(static_cast<uint8_t>(code));
        bool same = true;
        for (int line = 0; line < cell_height_ && same; ++line) same = glyph[line] == cell[line];
        if (same) {
          found = static_cast<char>(code);
          break;
        }
      }
    }
    text += found;
  }
  return text;
}

}  // namespace tv::glimra

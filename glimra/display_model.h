// The screen of the browser: a model of the PC video adapter that it drives
// through the video BIOS and the display memory. It holds the video mode,
// the background colour and the 16-colour picture of a 640-dot-wide
// graphics screen (480 scan lines in mode 12h, 350 in mode 10h), written by
// byte stores of 8 dots into the display memory and by text at cell
// positions. Back ends show the model; tests read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv::glimra {

inline constexpr int kTextMode = 0x03;  // 80 x 25 colour text
inline constexpr int kEgaMode = 0x10;   // 640 x 350, 16 colours
inline constexpr int kVgaMode = 0x12;   // 640 x 480, 16 colours

inline constexpr int kScreenDots = 640;  // dots per scan line
inline constexpr int kLineBytes = 80;    // display memory bytes per scan line
inline constexpr int kTextColumns = 80;
inline constexpr int kWhite = 15;

// The adapter in the machine: which graphics modes can be set.
enum class Adapter { kVga, kEga, kNone };

class DisplayModel {
 public:
  explicit DisplayModel(Adapter adapter = Adapter::kVga);

  // Video BIOS: set the mode (a graphics mode that the adapter lacks leaves
  // the mode as it was, which the caller finds by reading it back); a mode
  // set clears the screen and makes the background black again.
  void SetVideoMode(int mode);
  int VideoMode() const { return mode_; }
  // Background (and border) colour: what every 0 dot shows.
  void SetBackground(int colour);
  // Writes characters of the PC character set at a text position (column,
  // row from (1, 1)) in a colour: each cell's set dots in the colour, the
  // others 0. Characters beyond column 80 or below the last row are not
  // shown.
  void WriteText(int column, int row, std::string_view text, int colour);

  // Display memory: a byte store at `offset` (scan line x 80 + dot / 8),
  // written to all four planes, so its 1 bits show colour 15 and its 0
  // bits colour 0. Stores outside the visible screen change nothing shown.
  void StoreByte(uint32_t offset, uint8_t bits);

  // Reading the model.
  bool IsGraphics() const { return height_ > 0; }
  int Height() const { return height_; }           // scan lines; 0 in text mode
  int CellHeight() const { return cell_height_; }  // 16 (VGA) or 14 (EGA)
  int TextRows() const { return cell_height_ ? height_ / cell_height_ : 0; }
  int Background() const { return background_; }
  // The colour index (0..15) of a dot; 0 outside the screen.
  int Pixel(int x, int y) const;
  // What a dot shows, as 0xRRGGBB (colour 0 shows the background colour).
  uint32_t Rgb(int x, int y) const;
  static uint32_t PaletteRgb(int colour);
  // Counts the changes, so that a back end knows when to show the model again.
  uint64_t Version() const { return version_; }

  // Reads characters back from the dots of text cells: each cell that
  // shows a character of the cell font in one colour gives that character,
  // a blank cell a space, anything else '?'.
  std::string TextAt(int column, int row, int length) const;
  // The colour of the set dots of a text cell, or -1 when it has none or
  // several.
  int TextColourAt(int column, int row) const;

 private:
  const uint8_t* CellGlyph(uint8_t code) const;

  Adapter adapter_;
  int mode_ = kTextMode;
  int height_ = 0;
  int cell_height_ = 0;
  int background_ = 0;
  std::vector<uint8_t> pixels_;  // colour index per dot, 640 x height
  uint64_t version_ = 0;
};

}  // namespace tv::glimra

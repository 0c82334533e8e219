// Soft fonts as the printer receives them: the font definition (ID and
// header) and the download of one 48 x 48 dot character into a font. The
// font file and the memory test hand over glyph dots; the framing is here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/pcl/glyph_compression.h"
#include "common/pcl/pcl_formats.h"

namespace tv::pcl {

// "\e*c#D": font ID for the header that follows.
std::string FontIdCommand(unsigned font_id);
// "\e)s26W": a soft-font header of 26 bytes follows.
inline constexpr std::string_view kFontHeaderCommand = "\x1b)s26W";
// "\e(s304W": a character descriptor and 288 bytes of dot data follow.
inline constexpr std::string_view kCharDataCommand = "\x1b(s304W";

// "\e)s68W": a 600-dpi (format 20) soft-font header follows.
inline constexpr std::string_view kFineFontHeaderCommand = "\x1b)s68W";
// "\e(s1168W": a character descriptor and 1152 bytes of 600-dpi dots follow.
inline constexpr std::string_view kFineCharDataCommand = "\x1b(s1168W";

// How a character's dots are sent: always as the bitmap (every PCL
// printer), or as compressed rows where that is fewer bytes (PCL 5
// printers; see glyph_compression.h).
enum class DotData : uint8_t { kBitmap, kCompressedWhenSmaller };

// The square bitmap of `dots` x `dots` (rows of dots / 8 bytes, the most
// significant bit the leftmost dot) turned a quarter counter-clockwise:
// its top row becomes its left column, read upwards; a landscape
// character's dots as the printer takes them.
void TurnCounterClockwise(const uint8_t* in, int dots, uint8_t* out);

// The definition of an empty soft font: FontIdCommand, the header command
// and the 26-byte header with the typeface low byte `typeface`.
// A `pitch` (quarter-dots, not 0) replaces the header's own: the advance
// a space takes after the font is selected.
std::string FontDefinition(unsigned font_id, uint8_t typeface = kSoftFontTypeface,
                           Orientation orientation = Orientation::kPortrait, unsigned pitch = 0);

// The definition of an empty 600-dpi soft font: FontIdCommand, the header
// command and the 68-byte format 20 header.
std::string FineFontDefinition(unsigned font_id, uint8_t typeface = kSoftFontTypeface,
                               Orientation orientation = Orientation::kPortrait,
                               unsigned pitch = 0);

// The download of a character that prints nothing and advances `advance`
// quarter-dots (of the font's resolution): a space of that width in font
// `font_id` at `char_code`.
std::string BlankCharacterDownload(unsigned font_id, unsigned char_code, unsigned advance,
                                   Orientation orientation = Orientation::kPortrait);

// A download into font kFontIdAsSet goes into the font whose ID was set
// last: its character-code command leaves the ID out ("\e*c#E"). Soft
// fonts have IDs from 1.
inline constexpr unsigned kFontIdAsSet = 0;

// "\e*c#d#E" alone: the character-code command a CharacterDownload into
// font `font_id` at `char_code` begins with.
std::string CharacterCodeCommand(unsigned font_id, unsigned char_code);

// One character download, framed in place without allocating: the
// character-code command, the data command ("\e(s#W", the descriptor's and
// the data's bytes), the descriptor (of class 1, or 2 for compressed rows)
// and the dots.
class CharacterDownload {
 public:
  // "\e*c#d#E": into font `font_id` at character code `char_code`.
  // A landscape character carries the landscape descriptor and the dots
  // turned (see kLandscapeCharDescriptor).
  CharacterDownload(unsigned font_id, unsigned char_code, const PrinterGlyph& dots,
                    DotData form = DotData::kBitmap,
                    Orientation orientation = Orientation::kPortrait);
  // "\e*c#E": at `char_code` of the font whose ID was set last.
  static CharacterDownload IntoCurrentFont(unsigned char_code, const PrinterGlyph& dots);
  // A character of 24 x 24 dots (72 bytes), for pages printed at half size.
  static CharacterDownload Small(unsigned font_id, unsigned char_code, const uint8_t* dots,
                                 DotData form, Orientation orientation);

  std::string_view bytes() const { return {bytes_.data(), size_}; }
  // The bytes after the character-code command: the data command, the
  // descriptor and the dots, the same whichever slot the glyph goes to.
  std::string_view character_data() const { return bytes().substr(data_at_); }

 private:
  CharacterDownload() = default;
  // Fills in the data command, the descriptor and the dots after the
  // character-code command already framed.
  void AppendCharacterData(const PrinterGlyph& dots, DotData form = DotData::kBitmap,
                           Orientation orientation = Orientation::kPortrait);
  // The character-code command for `font_id` and `char_code`.
  void AppendCodeCommand(unsigned font_id, unsigned char_code);
  // The data of a character of `side` x `side` dots (side / 8 bytes a row).
  void AppendDots(const uint8_t* upright, int side, DotData form, Orientation orientation);

  // "\e*c" + two numbers of at most 10 digits + "d" "E", then the rest.
  static constexpr size_t kCapacity =
      32 + kCharDataCommand.size() + kCharDescriptor.size() + kPrinterGlyphBytes;
  std::array<char, kCapacity> bytes_{};
  size_t size_ = 0;
  size_t data_at_ = 0;
};

// The download of one 96 x 96 dot character into a 600-dpi soft font,
// framed as CharacterDownload frames a 48 x 48 one.
class FineCharacterDownload {
 public:
  // "\e*c#d#E": into font `font_id` at character code `char_code`. A
  // landscape character carries kFineLandscapeCharDescriptor and the dots
  // turned.
  FineCharacterDownload(unsigned font_id, unsigned char_code, const FineGlyph& dots,
                        DotData form = DotData::kBitmap,
                        Orientation orientation = Orientation::kPortrait);
  // The character data as they are: the bitmap (kFineGlyphBytes of it), or
  // rows already compressed, which must be exactly 96 rows of 96 dots
  // (CompressedRowsFit) and fewer bytes than the bitmap.
  FineCharacterDownload(unsigned font_id, unsigned char_code, const CharacterData& data);
  std::string_view bytes() const { return {bytes_.data(), size_}; }

 private:
  static constexpr size_t kCapacity =
      32 + kFineCharDataCommand.size() + kFineCharDescriptor.size() + kFineGlyphBytes;
  std::array<char, kCapacity> bytes_{};
  size_t size_ = 0;
};

// The download of a character whose lines run on into its neighbours'
// (box drawing, block elements), portrait: `dots` is the square of `side`
// dots, 48 (a 300-dpi font) or 96 (a 600-dpi one). The dots of its left
// edge column, where `left`, and of its right one, where `right`, are
// carried out by half the dots by which the advance exceeds the glyph (1
// at 300 dpi, 2 at 600), so that a row of such characters prints as one
// unbroken line; the left offset falls by as much where `left`.
std::string JoiningCharacterDownload(unsigned font_id, unsigned char_code, const uint8_t* dots,
                                     int side, bool left, bool right,
                                     DotData form = DotData::kBitmap);

}  // namespace tv::pcl

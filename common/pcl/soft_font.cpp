/*
 * Builds the PCL byte sequences that define soft fonts and load characters into them. A font
 * definition is an ID command, a header command and a header patched with the caller's orientation
 * and pitch. A glyph download is written at a moving pointer into a buffer sized beforehand: first
 * the character-code command, then FrameCharacterData adds the byte count, descriptor and dots.
 * Where a download is landscape or may be compressed, the dots are turned first and compressed
 * second, so that the compression sees the rows the printer will get.
 */
#include "common/pcl/soft_font.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <span>
#include <system_error>
#include <vector>

#include "common/check.h"
#include "common/pcl/glyph_compression.h"

namespace tv::pcl {

std::string FontIdCommand(unsigned font_id) { return "\x1b*c" + std::to_string(font_id) + "D"; }

// `dots` must be a multiple of 8, and `in` and `out` must not overlap, because the output is
// cleared before the input is read and then only black dots are set. For 48 dots, output row 0
// reads input column 47 (byte 5 of each row, mask 0x01) from the top down, so the right edge
// becomes the top row.
void TurnCounterClockwise(const uint8_t* in, int dots, uint8_t* out) {
  const size_t row = static_cast<size_t>(dots / 8);
  std::memset(out, 0, row * static_cast<size_t>(dots));
  // The dot at (x, y) of the turned square is the one at (dots-1-y, x).
  for (int y = 0; y < dots; ++y) {
    const int from_x = dots - 1 - y;
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (from_x % 8));
    for (int x = 0; x < dots; ++x) {
      if (in[static_cast<size_t>(x) * row + static_cast<size_t>(from_x / 8)] & mask) {
        out[static_cast<size_t>(y) * row + static_cast<size_t>(x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
}

namespace {

// The pitch field of a soft-font header (both formats): quarter-dots, high
// byte first.
constexpr size_t kHeaderPitchIndex = 16;

template <size_t N>
void PutPitch(std::array<uint8_t, N>& header, unsigned pitch) {
  // Zero means "keep the pitch the header already has", so a pitch of 0 can't be written through
  // here.
  if (pitch == 0) return;
  // Only the low 16 bits are kept: a pitch of 300 (0x012C) goes out as 0x01, 0x2C.
  header[kHeaderPitchIndex] = static_cast<uint8_t>(pitch >> 8);
  header[kHeaderPitchIndex + 1] = static_cast<uint8_t>(pitch);
}

}  // namespace

std::string FontDefinition(unsigned font_id, uint8_t typeface, Orientation orientation,
                           unsigned pitch) {
  std::array<uint8_t, 26> header = SoftFontHeaderWithTypeface(typeface);
  header[kHeaderOrientationIndex] = static_cast<uint8_t>(orientation);
  PutPitch(header, pitch);
  std::string bytes = FontIdCommand(font_id);
  bytes += kFontHeaderCommand;
  bytes.append(reinterpret_cast<const char*>(header.data()), header.size());
  return bytes;
}

std::string FineFontDefinition(unsigned font_id, uint8_t typeface, Orientation orientation,
                               unsigned pitch) {
  std::array<uint8_t, 68> header = FineSoftFontHeader(typeface, orientation);
  PutPitch(header, pitch);
  std::string bytes = FontIdCommand(font_id);
  bytes += kFineFontHeaderCommand;
  bytes.append(reinterpret_cast<const char*>(header.data()), header.size());
  return bytes;
}

// The descriptor describes a glyph of 1 x 1 dot whose single data byte is 0, so nothing is printed
// and only the advance in bytes 14 and 15 has an effect. An advance of 200 is stored as 0x00, 0xC8
// and must fit in 16 bits.
std::string BlankCharacterDownload(unsigned font_id, unsigned char_code, unsigned advance,
                                   Orientation orientation) {
  // One white dot at the reference point.
  std::array<uint8_t, 16> descriptor = {0x04, 0x00, 0x0E, 0x01, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  descriptor[kDescriptorOrientationIndex] = static_cast<uint8_t>(orientation);
  descriptor[14] = static_cast<uint8_t>(advance >> 8);
  descriptor[15] = static_cast<uint8_t>(advance);
  std::string bytes = CharacterCodeCommand(font_id, char_code);
  // The count takes in the descriptor and the one data byte, 16 + 1 = 17; it has to match what is
  // appended below, or the printer would misread the bytes that follow.
  bytes += "\x1b(s" + std::to_string(descriptor.size() + 1) + "W";
  bytes.append(reinterpret_cast<const char*>(descriptor.data()), descriptor.size());
  // Appended as a single character, since a zero byte in a C string would end it and add nothing.
  bytes += '\0';
  return bytes;
}

namespace {

// The decimal digits of `value` at `at`, with room left after them for the
// command's next letter; returns the end of the digits.
char* PutNumber(char* at, char* end, size_t value) {
  const std::to_chars_result r = std::to_chars(at, end, value);
  // The strict comparison keeps one byte free, so callers can write the command letter after the
  // digits without a check of their own.
  TV_CHECK(r.ec == std::errc{} && r.ptr < end, "a character download's frame overflows its buffer");
  return r.ptr;
}

// "\e*c#d#E" at `at` ("\e*c#E" for kFontIdAsSet); returns the end.
char* FrameCharacterCode(char* at, char* end, unsigned font_id, unsigned char_code) {
  *at++ = '\x1b';
  *at++ = '*';
  *at++ = 'c';
  // Font 3 and code 65 give "\e*c3d65E"; the lower-case "d" lets both parameters share one escape
  // sequence, which the capital "E" ends. With kFontIdAsSet the result is "\e*c65E".
  if (font_id != kFontIdAsSet) {
    at = PutNumber(at, end, font_id);
    *at++ = 'd';
  }
  at = PutNumber(at, end, char_code);
  *at++ = 'E';
  return at;
}

// The data command, `descriptor` (its class set) and the character data
// at `at`; returns the end.
char* FrameCharacterData(char* at, char* end, std::span<const uint8_t> descriptor,
                         const CharacterData& data) {
  // The array includes a terminating zero, which the "- 1" below keeps out of the download.
  const char prefix[] = "\x1b(s";
  std::memcpy(at, prefix, sizeof prefix - 1);
  at += sizeof prefix - 1;
  // For a 16-byte descriptor and a 288-byte bitmap this writes 304. `end` limits only the digits,
  // so the caller's buffer must have room for the descriptor and data copied after them.
  at = PutNumber(at, end, descriptor.size() + data.bytes.size());
  *at++ = 'W';
  std::memcpy(at, descriptor.data(), descriptor.size());
  // Byte 3 of the descriptor is its class. It is set in the copy just made, so one constant
  // descriptor serves both bitmap and compressed data.
  at[3] = static_cast<char>(data.char_class);
  at += descriptor.size();
  std::memcpy(at, data.bytes.data(), data.bytes.size());
  return at + data.bytes.size();
}

}  // namespace

std::string CharacterCodeCommand(unsigned font_id, unsigned char_code) {
  // The longest command takes 25 bytes: three for "\e*c", two numbers of up to 10 digits and two
  // letters.
  char bytes[32];
  const char* end = FrameCharacterCode(bytes, bytes + sizeof bytes, font_id, char_code);
  return std::string(bytes, static_cast<size_t>(end - bytes));
}

// `turned` and `scratch` are locals of the constructor because `data` may refer to them until
// FrameCharacterData has copied the bytes into bytes_.
FineCharacterDownload::FineCharacterDownload(unsigned font_id, unsigned char_code,
                                             const FineGlyph& dots, DotData form,
                                             Orientation orientation) {
  char* const end = bytes_.data() + kCapacity;
  char* at = FrameCharacterCode(bytes_.data(), bytes_.data() + 32, font_id, char_code);
  const bool landscape = orientation == Orientation::kLandscape;
  FineGlyph turned;
  if (landscape) TurnCounterClockwise(dots.data(), kFineGlyphDots, turned.data());
  const FineGlyph& sent = landscape ? turned : dots;
  FineGlyph scratch;
  CharacterData data{kUncompressedClass, sent};
  if (form == DotData::kCompressedWhenSmaller) {
    data = SmallerCharacterData(sent, kFineGlyphDots, scratch);
  }
  at = FrameCharacterData(at, end, landscape ? kFineLandscapeCharDescriptor : kFineCharDescriptor,
                          data);
  size_ = static_cast<size_t>(at - bytes_.data());
}

// Takes the data as already prepared: nothing is turned or compressed and the descriptor is the
// portrait one. kCapacity has room for at most kFineGlyphBytes of data.
FineCharacterDownload::FineCharacterDownload(unsigned font_id, unsigned char_code,
                                             const CharacterData& data) {
  char* at = FrameCharacterCode(bytes_.data(), bytes_.data() + 32, font_id, char_code);
  at = FrameCharacterData(at, bytes_.data() + kCapacity, kFineCharDescriptor, data);
  size_ = static_cast<size_t>(at - bytes_.data());
}

// Builds a wider bitmap and then corrects a copy of the standard descriptor to match. A 48-dot
// glyph joined on both sides grows by one dot each way: width 50, 7 bytes a row, 336 bytes in all.
// The advance is left alone, so the character spacing doesn't change.
std::string JoiningCharacterDownload(unsigned font_id, unsigned char_code, const uint8_t* dots,
                                     int side, bool left, bool right, DotData form) {
  TV_CHECK(side == kPrinterGlyphDots || side == kFineGlyphDots,
           "a joining character is 48 or 96 dots square");
  const bool fine = side == kFineGlyphDots;
  std::array<uint8_t, 16> descriptor = fine ? kFineCharDescriptor : kCharDescriptor;
  // The advance (delta X, quarter-dots) less the glyph, shared by the two
  // neighbours.
  const int advance = (descriptor[14] << 8 | descriptor[15]) / 4;
  const int grow = (advance - side) / 2;
  const int grow_left = left ? grow : 0;
  const int width = side + grow_left + (right ? grow : 0);
  const size_t row_bytes = static_cast<size_t>(width + 7) / 8;
  const size_t side_bytes = static_cast<size_t>(side / 8);
  std::vector<uint8_t> wide(row_bytes * static_cast<size_t>(side), 0);
  for (int y = 0; y < side; ++y) {
    const uint8_t* row = dots + static_cast<size_t>(y) * side_bytes;
    for (int x = 0; x < width; ++x) {
      // Columns outside the glyph repeat its nearest edge column. With grow_left 1 and side 48, x
      // = 0 gives -1, clamped to 0, and x = 49 gives 48, clamped to 47.
      const int from = std::clamp(x - grow_left, 0, side - 1);
      if (row[from / 8] & (0x80u >> (from % 8))) {
        wide[y * row_bytes + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
      }
    }
  }
  // Moving the glyph's left edge out by grow_left keeps the original dots where they were. A
  // negative result is sent in two's complement, -1 as 0xFF, 0xFF.
  const int left_offset = (descriptor[6] << 8 | descriptor[7]) - grow_left;
  descriptor[6] = static_cast<uint8_t>(left_offset >> 8);
  descriptor[7] = static_cast<uint8_t>(left_offset);
  descriptor[10] = static_cast<uint8_t>(width >> 8);
  descriptor[11] = static_cast<uint8_t>(width);
  std::vector<uint8_t> scratch(wide.size());
  CharacterData data{kUncompressedClass, wide};
  if (form == DotData::kCompressedWhenSmaller) data = SmallerCharacterData(wide, width, scratch);
  // Sized for the uncompressed bitmap, the larger of the two forms. The fine data command is long
  // enough for the prefix even when widened, as 16 + 1248 = 1264 still has four digits.
  std::vector<char> bytes(32 + kFineCharDataCommand.size() + descriptor.size() + wide.size());
  char* const end = bytes.data() + bytes.size();
  char* at = FrameCharacterCode(bytes.data(), bytes.data() + 32, font_id, char_code);
  at = FrameCharacterData(at, end, descriptor, data);
  // Built from a pointer pair, so zero bytes among the dots don't cut the string short.
  return std::string(bytes.data(), at);
}

CharacterDownload::CharacterDownload(unsigned font_id, unsigned char_code, const PrinterGlyph& dots,
                                     DotData form, Orientation orientation) {
  AppendCodeCommand(font_id, char_code);
  AppendCharacterData(dots, form, orientation);
}

// Each row is 3 bytes, so 72 bytes of dots go into a buffer with room for the 288 of a full-size
// glyph.
CharacterDownload CharacterDownload::Small(unsigned font_id, unsigned char_code,
                                           const uint8_t* dots, DotData form,
                                           Orientation orientation) {
  CharacterDownload download;
  download.AppendCodeCommand(font_id, char_code);
  download.AppendDots(dots, 24, form, orientation);
  return download;
}

// Writes from the start of bytes_ and sets size_ afresh, so it must run before the character data
// is added.
void CharacterDownload::AppendCodeCommand(unsigned font_id, unsigned char_code) {
  const char* end = FrameCharacterCode(bytes_.data(), bytes_.data() + 32, font_id, char_code);
  size_ = static_cast<size_t>(end - bytes_.data());
}

// Sends an upright, uncompressed bitmap, the defaults of AppendCharacterData. The number has at
// most 10 digits and can't overrun the 32 bytes, so the result of to_chars needs no check.
CharacterDownload CharacterDownload::IntoCurrentFont(unsigned char_code, const PrinterGlyph& dots) {
  CharacterDownload download;
  char* at = download.bytes_.data();
  *at++ = '\x1b';
  *at++ = '*';
  *at++ = 'c';
  at = std::to_chars(at, download.bytes_.data() + 32, char_code).ptr;
  *at++ = 'E';
  download.size_ = static_cast<size_t>(at - download.bytes_.data());
  download.AppendCharacterData(dots);
  return download;
}

void CharacterDownload::AppendCharacterData(const PrinterGlyph& upright, DotData form,
                                            Orientation orientation) {
  AppendDots(upright.data(), kPrinterGlyphDots, form, orientation);
}

// Expects the character-code command to be in place, with size_ at its end. `side` may be at most
// kPrinterGlyphDots, because `turned` and `scratch` hold one full-size glyph.
void CharacterDownload::AppendDots(const uint8_t* upright, int side, DotData form,
                                   Orientation orientation) {
  // Marks where the slot-independent part begins, which character_data() returns.
  data_at_ = size_;
  const bool landscape = orientation == Orientation::kLandscape;
  const size_t bytes = static_cast<size_t>(side / 8 * side);
  PrinterGlyph turned;
  if (landscape) TurnCounterClockwise(upright, side, turned.data());
  const std::span<const uint8_t> dots(landscape ? turned.data() : upright, bytes);
  std::array<uint8_t, kPrinterGlyphBytes> scratch;
  CharacterData data{kUncompressedClass, dots};
  if (form == DotData::kCompressedWhenSmaller) data = SmallerCharacterData(dots, side, scratch);
  const char* end = FrameCharacterData(bytes_.data() + size_, bytes_.data() + kCapacity,
                                       CharDescriptorFor(side, orientation), data);
  size_ = static_cast<size_t>(end - bytes_.data());
}

}  // namespace tv::pcl

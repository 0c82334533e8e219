#include "common/pcl/soft_font.h"

#include <charconv>
#include <cstring>

#include "common/pcl/glyph_compression.h"

namespace pcl {

std::string FontIdCommand(unsigned font_id) { return "\x1b*c" + std::to_string(font_id) + "D"; }

std::string FontDefinition(unsigned font_id, uint8_t typeface) {
  const std::array<uint8_t, 26> header = SoftFontHeaderWithTypeface(typeface);
  std::string bytes = FontIdCommand(font_id);
  bytes += kFontHeaderCommand;
  bytes.append(reinterpret_cast<const char*>(header.data()), header.size());
  return bytes;
}

CharacterDownload::CharacterDownload(unsigned font_id, unsigned char_code, const PrinterGlyph& dots,
                                     DotData form) {
  char* at = bytes_.data();
  char* const end = at + 32;
  *at++ = '\x1b';
  *at++ = '*';
  *at++ = 'c';
  at = std::to_chars(at, end, font_id).ptr;
  *at++ = 'd';
  at = std::to_chars(at, end, char_code).ptr;
  *at++ = 'E';
  size_ = static_cast<size_t>(at - bytes_.data());
  AppendCharacterData(dots, form);
}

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

void CharacterDownload::AppendCharacterData(const PrinterGlyph& dots, DotData form) {
  char* at = bytes_.data() + size_;
  if (form == DotData::kBitmap) {
    std::memcpy(at, kCharDataCommand.data(), kCharDataCommand.size());
    at += kCharDataCommand.size();
    std::memcpy(at, kCharDescriptor.data(), kCharDescriptor.size());
    at += kCharDescriptor.size();
    std::memcpy(at, dots.data(), dots.size());
    at += dots.size();
    size_ = static_cast<size_t>(at - bytes_.data());
    return;
  }
  std::array<uint8_t, kPrinterGlyphBytes> scratch;
  const CharacterData data = SmallerCharacterData(dots, kPrinterGlyphDots, scratch);
  const char prefix[] = "\x1b(s";
  std::memcpy(at, prefix, sizeof prefix - 1);
  at += sizeof prefix - 1;
  at = std::to_chars(at, bytes_.data() + kCapacity, kCharDescriptor.size() + data.bytes.size()).ptr;
  *at++ = 'W';
  std::memcpy(at, kCharDescriptor.data(), kCharDescriptor.size());
  at[3] = static_cast<char>(data.char_class);
  at += kCharDescriptor.size();
  std::memcpy(at, data.bytes.data(), data.bytes.size());
  at += data.bytes.size();
  size_ = static_cast<size_t>(at - bytes_.data());
}

}  // namespace pcl

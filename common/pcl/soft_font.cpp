#include "common/pcl/soft_font.h"

#include <charconv>
#include <cstring>

namespace pcl {

std::string FontIdCommand(unsigned font_id) { return "\x1b*c" + std::to_string(font_id) + "D"; }

std::string FontDefinition(unsigned font_id, uint8_t typeface) {
  const std::array<uint8_t, 26> header = SoftFontHeaderWithTypeface(typeface);
  std::string bytes = FontIdCommand(font_id);
  bytes += kFontHeaderCommand;
  bytes.append(reinterpret_cast<const char*>(header.data()), header.size());
  return bytes;
}

CharacterDownload::CharacterDownload(unsigned font_id, unsigned char_code,
                                     const PrinterGlyph& dots) {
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
  AppendCharacterData(dots);
}

CharacterDownload CharacterDownload::IntoCurrentFont(unsigned char_code,
                                                     const PrinterGlyph& dots) {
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

void CharacterDownload::AppendCharacterData(const PrinterGlyph& dots) {
  char* at = bytes_.data() + size_;
  std::memcpy(at, kCharDataCommand.data(), kCharDataCommand.size());
  at += kCharDataCommand.size();
  std::memcpy(at, kCharDescriptor.data(), kCharDescriptor.size());
  at += kCharDescriptor.size();
  std::memcpy(at, dots.data(), dots.size());
  at += dots.size();
  size_ = static_cast<size_t>(at - bytes_.data());
}

}  // namespace pcl

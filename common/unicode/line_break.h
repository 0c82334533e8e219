// Where a line of Chinese text may be broken. Four kinds of character
// matter when a full line is broken: opening marks, which never end a line
// (an opening bracket or quotation mark, full-width or ASCII), closing
// marks, which never begin one (the closing brackets and quotation marks,
// the full-width and ideographic comma, full stop, colon, semicolon,
// question and exclamation marks, and their ASCII forms), the ASCII
// letters and digits, whose runs are words kept whole, and the space, which
// is never carried to the start of the next line. Everything else (the
// ideographs among them) may stand on either side of a break.
#pragma once

#include <array>
#include <cstdint>

namespace tv::unicode {

enum class BreakClass : uint8_t { kAny, kOpen, kClose, kAlnum, kSpace };

namespace detail {

constexpr std::array<BreakClass, 128> MakeAsciiBreakClasses() {
  std::array<BreakClass, 128> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = BreakClass::kAlnum;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = BreakClass::kAlnum;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = BreakClass::kAlnum;
  for (char c : {'(', '[', '{'}) t[static_cast<uint8_t>(c)] = BreakClass::kOpen;
  for (char c : {')', ']', '}', ',', '.', ';', ':', '?', '!'}) {
    t[static_cast<uint8_t>(c)] = BreakClass::kClose;
  }
  t[' '] = BreakClass::kSpace;
  return t;
}
inline constexpr std::array<BreakClass, 128> kAsciiBreakClasses = MakeAsciiBreakClasses();

// Ideographic punctuation, U+3000..U+301F.
constexpr std::array<BreakClass, 32> MakeIdeographicBreakClasses() {
  std::array<BreakClass, 32> t{};
  for (int c : {0x01, 0x02, 0x09, 0x0B, 0x0D, 0x0F, 0x11, 0x15, 0x17, 0x19, 0x1B}) {
    t[c] = BreakClass::kClose;  // 、。〉》」』】〕〗〙〛
  }
  for (int c : {0x08, 0x0A, 0x0C, 0x0E, 0x10, 0x14, 0x16, 0x18, 0x1A}) {
    t[c] = BreakClass::kOpen;  // 〈《「『【〔〖〘〚
  }
  return t;
}
inline constexpr std::array<BreakClass, 32> kIdeographicBreakClasses =
    MakeIdeographicBreakClasses();

}  // namespace detail

constexpr BreakClass AsciiBreakClass(uint8_t c) {
  return c < 0x80 ? detail::kAsciiBreakClasses[c] : BreakClass::kAny;
}

constexpr BreakClass BreakClassOf(char32_t c) {
  if (c < 0x80) return detail::kAsciiBreakClasses[c];
  if (c >= 0x3000 && c <= 0x301F) return detail::kIdeographicBreakClasses[c - 0x3000];
  if (c >= 0xFF01 && c <= 0xFF5E) {
    // Full-width forms of ASCII punctuation: as the ASCII character, but
    // letters and digits are ideograph-like and break anywhere.
    const BreakClass ascii = detail::kAsciiBreakClasses[c - 0xFF01 + 0x21];
    return ascii == BreakClass::kAlnum ? BreakClass::kAny : ascii;
  }
  switch (c) {
    case 0x2018:  // ‘
    case 0x201C:  // “
    case 0xFF62:  // ｢
      return BreakClass::kOpen;
    case 0x2019:  // ’
    case 0x201D:  // ”
    case 0xFF61:  // ｡
    case 0xFF63:  // ｣
    case 0xFF64:  // ､
      return BreakClass::kClose;
    default:
      return BreakClass::kAny;
  }
}

}  // namespace tv::unicode
